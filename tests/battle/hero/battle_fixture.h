// A headless engine with a real store in a temporary folder, the interface events, physics
// and animation, and an HTTP client pointed at a scripted server on 127.0.0.1.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/stored_prefs.h"
#include "core/utils_my.h"
#include "platform/anim/animation_system.h"
#include "platform/engine/engine.h"
#include "platform/http/http_client.h"
#include "platform/http/http_system.h"
#include "platform/physics/physics_world.h"
#include "platform/store/pref_store.h"
#include "platform/store/store_system.h"
#include "platform/text/utf.h"
#include "platform/ui/event_system.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"

namespace skarm::test {

class BattleFixture {
 public:
  BattleFixture() {
    std::string error;
    store = PrefStore::open(folder.file("store.db"), error);
    if (!store) throw std::runtime_error(error);
    Settings settings = Settings::defaults();
    settings.ServerBaseUrl = server.baseUrl();
    useSettings(settings);
    server.script("/event", {"ok"});
    engine.addSystem(std::make_unique<StoreSystem>(*store));
    engine.addSystem(std::make_unique<HttpSystem>(http));
    engine.addSystem(std::make_unique<UiEventSystem>());
    engine.addSystem(std::make_unique<PhysicsWorld>());
    engine.addSystem(std::make_unique<AnimationSystem>());
    engine.setLogSink([this](const std::string& line) { logLines.push_back(line); });
    engine.setErrorSink([this](const std::string& line) { errors.push_back(line); });
  }
  ~BattleFixture() { useSettings(Settings::defaults()); }

  StoredPrefs prefs() { return StoredPrefs(*store); }
  void frames(int count) {
    for (int i = 0; i < count; ++i) engine.step();
  }

  // The plain event name and value of every report the server received, in order.
  std::vector<std::pair<std::u16string, std::u16string>> reports(size_t atLeast) {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    UtilsMy utils;
    // The client only moves its transfers when polled, as the frame loop does.
    for (int i = 0; i < 1000 && server.requests().size() < atLeast; ++i) {
      http.poll();
      http.waitForActivity(0.01);
    }
    for (const ReceivedRequest& r : server.requests())
      if (r.path == "/event")
        out.emplace_back(utils.Cipher(fromUtf8(r.field("event"))), utils.Cipher(fromUtf8(r.field("value"))));
    return out;
  }

  TempDir folder;
  ScriptedServer server;
  std::unique_ptr<PrefStore> store;
  HttpClient http;
  Engine engine;
  std::vector<std::string> logLines, errors;
};

}  // namespace skarm::test

#include "battle/joystick.h"
#include "platform/ui/rect_transform.h"

namespace skarm::test {

// A 300 x 300 joystick with its centre at screen (200, 200) on a fresh canvas.
inline Joystick& buildTestJoystick(Engine& engine) {
  Object& canvas = engine.createObject("Canvas");
  canvas.addComponent<Canvas>();
  canvas.addComponent<RectTransform>().stretchToParent();
  Object& bg = engine.createObject("Joystick", &canvas);
  auto& rt = bg.addComponent<RectTransform>();
  rt.anchorMin = rt.anchorMax = Vec2(0, 0);
  rt.sizeDelta = {300, 300};
  rt.anchoredPosition = {200, 200};
  bg.addComponent<Image>();
  Joystick& stick = bg.addComponent<Joystick>();
  engine.createObject("Knob", &bg).addComponent<RectTransform>();
  return stick;
}

}  // namespace skarm::test
