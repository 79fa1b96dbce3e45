// Box and shop controllers against a scripted server: a real store in a temp folder, the real
// HTTP client, the UI events, animation and the local advert service, and frames driven the
// way the headless runner drives them. A test builds the small scene it needs in C++.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/stored_prefs.h"
#include "platform/ads/local_ad_service.h"
#include "platform/engine/engine.h"
#include "tests/support/served_game.h"

namespace skarm::test {

// Replies as the server writes them.
std::string boxReply(int code, int coins = 0, int gems = 0, std::u16string name = u"", std::u16string reason = u"");
std::string shopReply(int code, std::u16string name = u"", std::u16string reason = u"");
// A seed under which the first draw below 100 is (or is not) 99 and the next below 11 is
// `index` (any when -1).
uint64_t seedFor(bool characterDraw, int index = -1);

class ControllerTest : public ServedGame, public ::testing::Test {
 protected:
  void SetUp() override;

  // Registers the scene "Stage" with this content and loads it, as a scene load would.
  void stage(std::function<void(Engine&)> builder);
  bool runUntil(const std::function<bool()>& done, int maxFrames = 300);
  void runFrames(int frames);
  // Runs until the server has had `count` requests in all and the client has nothing in
  // flight, then one frame more so the replies are handled.
  bool settle(size_t count, int maxFrames = 300);
  bool reachesScene(const std::string& name, int maxFrames = 300);
  void holdTouch() { engine.input().fingerDown(0, {20, 20}); }
  void releaseTouch() { engine.input().fingerUp(0); }

  StoredPrefs prefs() const { return StoredPrefs(*store); }
  // The flag of `name` as the box and shop screens write it, deciphered.
  std::u16string flagOf(std::u16string_view name) const;
  void setFlag(std::u16string_view name, std::u16string_view value);
  // A form field that the game ciphered, deciphered again.
  std::string deciphered(const std::string& fieldValue) const;

  Engine engine;
  LocalAdService* ads = nullptr;
  std::vector<std::string> logLines;

 private:
  std::function<void(Engine&)> stage_;
};

}  // namespace skarm::test
