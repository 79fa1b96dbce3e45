// The menus: the main menu, the choice screens, the settings and the screens of our own
// (about, device store). All are scene files; the main menu's builder adds what is
// generated, the thirteen figures made from the look library, and hands them to MenuLoad.
#include "core/roster.h"
#include "menu/menu_load.h"
#include "platform/engine/engine.h"
#include "platform/scene_file/scene_file.h"
#include "platform/text/utf.h"
#include "scenes/look/character_models.h"
#include "scenes/scene_files.h"
#include "scenes/scene_groups.h"
#include "shop/skarmer_in_menu.h"

namespace skarm {

namespace {

constexpr std::string_view kMenuFile = "menu.yaml";

// Every figure turns under the finger itself; only the one MenuLoad switches on gets frames.
void addFigures(Engine& engine, Object& showcase, MenuLoad& menu) {
  for (std::u16string_view id : battleIds()) {
    Object& figure = buildCharacterModel(engine, showcase, id);
    figure.setActive(false);
    figure.addComponent<SkarmerInMenu>().skarmer = figure;
    menu.figureFor(id) = figure;
  }
}

void buildMenuScene(Engine& engine, const ComponentRegistry& registry) {
  SceneFileObjects made;
  if (!loadShippedSceneFile(engine, registry, kMenuFile, &made)) return;
  Object* showcase = made.find("/Showcase");
  Object* controller = made.find("/MenuController");
  MenuLoad* menu = controller ? controller->getComponent<MenuLoad>() : nullptr;
  if (!showcase || !menu) {
    engine.logError("menu.yaml: the main menu needs /Showcase and a MenuLoad on /MenuController");
    return;
  }
  addFigures(engine, *showcase, *menu);
}

}  // namespace

void parseMenuSceneFileAhead() { parseShippedSceneFileAhead(kMenuFile); }

void registerMenuScenes(Engine& engine, const ComponentRegistry& registry) {
  engine.registerScene("MenuScene", [&registry](Engine& e) { buildMenuScene(e, registry); });
  registerSceneFile(engine, registry, "CharactersEdit", "characters_edit.yaml");
  registerSceneFile(engine, registry, "EventsSelectScene", "events_select.yaml");
  registerSceneFile(engine, registry, "IconEditScene", "icon_edit.yaml");
  registerSceneFile(engine, registry, "SettingsScene", "settings.yaml");
  registerSceneFile(engine, registry, "infoScene", "info.yaml");
  registerSceneFile(engine, registry, "DebugScene", "debug.yaml");
  registerSceneFile(engine, registry, "Game", "game.yaml");
}

}  // namespace skarm
