#include "menu/menu.h"

#include "core/settings.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "platform/browser/browser.h"
#include "platform/engine/engine.h"
#include "platform/store/store_system.h"

namespace skarm {

void Menu::skarmerEdit() { engine().loadScene("CharactersEdit"); }
void Menu::loadDebugScene() { engine().loadScene("DebugScene"); }
void Menu::loadIconEditScene() { engine().loadScene("IconEditScene"); }
void Menu::loadCharactersShop() { engine().loadScene("CharacterShop"); }
void Menu::loadPromocodeShop() { engine().loadScene("ShopPromo"); }
void Menu::loadBoxOpenScene() { engine().loadScene("BoxOpenScene"); }
void Menu::loadEventSelectScene() { engine().loadScene("EventsSelectScene"); }
void Menu::loadBoxBigOpenScene() { engine().loadScene("BoxBigOpenScene"); }
void Menu::loadGameScene() { engine().loadScene("Game"); }
void Menu::loadShopScene() { engine().loadScene("ShopScene"); }
void Menu::loadInfoScene() { engine().loadScene("infoScene"); }
void Menu::loadMenuScene() { engine().loadScene("MenuScene"); }
void Menu::loadSettingsScene() { engine().loadScene("SettingsScene"); }

std::string_view Menu::battleSceneFor(std::u16string_view mode) {
  if (mode == u"Crystor") return "CrystorScene";
  if (mode == u"Lastfall") return "VarlaScene";
  if (mode == u"SkarmBallBeach") return "SkarmBallBeachScene";
  return "LastfallScene";
}

void Menu::loadBattleScene() {
  StoredPrefs prefs(prefStore(engine()), utils);
  engine().loadScene(battleSceneFor(prefs.getString(keys::GameMode)));
}

void Menu::choose(std::u16string_view battleId) {
  // No save here: the engine commits the store at the end of the frame.
  StoredPrefs prefs(prefStore(engine()), utils);
  prefs.setString(keys::SkarmerBattle, battleId);
  engine().loadScene("MenuScene");
}

// Only the browser opens: the game stays in its scene and the store is untouched.
void Menu::OpenGroupVk() { openUrl(currentSettings().SocialGroupUrl); }

}  // namespace skarm
