// The loading scene, and the menu scene as a plain title until the menu is built.
#include "menu/game_context.h"
#include "menu/loading.h"
#include "scenes/ui_kit.h"
#include "platform/engine/engine.h"
#include "platform/engine/graphics.h"
#include "platform/ui/elements.h"
#include "platform/ui/rect_transform.h"
#include "scenes/scene_groups.h"

namespace skarm {

namespace {

constexpr Color kBackdrop{0.11f, 0.14f, 0.24f, 1};
// Opaque: a panel ends the start-up, nothing behind it should show through.
constexpr Color kPanel{0.05f, 0.06f, 0.1f, 1};
constexpr Color kButton{0.96f, 0.73f, 0.15f, 1};
constexpr Color kLight{0.97f, 0.97f, 0.97f, 1};

Text& label(Engine& engine, const char* name, Object& parent, Vec2 anchor, Vec2 size, Vec2 position,
            std::u16string text, int fontSize, Color color = kLight) {
  Object& o = uiElement(engine, name, parent, anchor, size, position);
  auto& t = o.addComponent<Text>();
  t.text = std::move(text);
  t.fontSize = fontSize;
  t.color = color;
  return t;
}

Object& canvas(Engine& engine) {
  engine.createObject("Main Camera").addComponent<Camera>().backgroundColor = kBackdrop;
  Object& c = engine.createObject("Canvas");
  c.setLayer(layers::UI);
  c.addComponent<Canvas>();
  c.addComponent<RectTransform>();
  Object& background = uiElement(engine, "Background", c, {0, 0}, {0, 0}, {0, 0});
  background.getComponent<RectTransform>()->stretchToParent();
  background.addComponent<Image>().color = kBackdrop;
  return c;
}

// A full-screen panel over the loading screen with a message, hidden until needed.
Object& panel(Engine& engine, const char* name, Object& parent, std::u16string message, Text** messageText = nullptr) {
  Object& p = uiElement(engine, name, parent, {0, 0}, {0, 0}, {0, 0});
  p.getComponent<RectTransform>()->stretchToParent();
  p.addComponent<Image>().color = kPanel;
  Text& text = label(engine, "Message", p, {0.5f, 0.5f}, {1400, 300}, {0, 80}, std::move(message), 56);
  if (messageText) *messageText = &text;
  p.setActive(false);
  return p;
}

void buildLoadingScene(Engine& engine) {
  Object& ui = canvas(engine);
  label(engine, "Title", ui, {0.5f, 0.5f}, {1400, 200}, {0, 220}, u"Skarmers", 120);
  Text& progress = label(engine, "LoadingText", ui, {0.5f, 0.5f}, {600, 120}, {0, -200}, u"0%", 72);

  Object& banned = panel(engine, "BannedPanel", ui, u"Your account has been banned.");
  Object& update = panel(engine, "UpdatePanel", ui,
                         u"A new version of Skarmers is out.\nPlease update the game to keep playing.");
  Text* noConnectionMessage = nullptr;
  Object& noConnection = panel(engine, "NoConnectionPanel", ui, u"No connection to the game server.",
                               &noConnectionMessage);
  Object& retry = uiElement(engine, "RetryButton", noConnection, {0.5f, 0.5f}, {420, 130}, {0, -180});
  retry.addComponent<Image>().color = kButton;
  Button& retryButton = retry.addComponent<Button>();
  label(engine, "Text", retry, {0.5f, 0.5f}, {420, 130}, {0, 0}, u"Retry", 60, colors::Black);

  Object& controller = engine.createObject("Loading");
  Loading& loading = controller.addComponent<Loading>();
  loading.bannedpanel = banned;
  loading.loading = progress;
  loading.UpdatePanel = update;
  loading.noConnectionPanel = noConnection;
  loading.noConnectionText = noConnectionMessage;
  loading.dataFolder = gameContext().dataFolder;
  retryButton.addAction([target = Ref<Loading>(loading)] {
    if (target) target->Retry();
  });
}

void buildMenuPlaceholder(Engine& engine) {
  Object& ui = canvas(engine);
  label(engine, "Title", ui, {0.5f, 0.5f}, {1400, 200}, {0, 0}, u"Skarmers", 120);
}

}  // namespace

void registerStartupScenes(Engine& engine) {
  engine.registerScene("LoadingScene", buildLoadingScene);
  engine.registerScene("MenuScene", buildMenuPlaceholder);
}

}  // namespace skarm
