#include "menu/menu.h"

#include "core/settings.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "platform/browser/browser.h"
#include "platform/engine/engine.h"
#include "platform/http/http_client.h"
#include "platform/store/store_system.h"
#include "platform/ui/button_wait.h"
#include "platform/ui/elements.h"

namespace skarm {

void Menu::skarmerEdit() { leaveTo("CharactersEdit"); }
void Menu::loadDebugScene() { leaveTo("DebugScene"); }
void Menu::loadIconEditScene() { leaveTo("IconEditScene"); }
void Menu::loadCharactersShop() { leaveTo("CharacterShop"); }
void Menu::loadPromocodeShop() { leaveTo("ShopPromo"); }
void Menu::loadBoxOpenScene() { leaveTo("BoxOpenScene"); }
void Menu::loadEventSelectScene() { leaveTo("EventsSelectScene"); }
void Menu::loadBoxBigOpenScene() { leaveTo("BoxBigOpenScene"); }
void Menu::loadGameScene() { leaveTo("Game"); }
void Menu::loadShopScene() { leaveTo("ShopScene"); }
void Menu::loadInfoScene() { leaveTo("infoScene"); }
void Menu::loadMenuScene() { leaveTo("MenuScene"); }
void Menu::loadSettingsScene() { leaveTo("SettingsScene"); }

std::string_view Menu::battleSceneFor(std::u16string_view mode) {
  if (mode == u"Crystor") return "CrystorScene";
  if (mode == u"Lastfall") return "VarlaScene";
  if (mode == u"SkarmBallBeach") return "SkarmBallBeachScene";
  return "LastfallScene";
}

void Menu::loadBattleScene() {
  StoredPrefs prefs(prefStore(engine()), utils);
  leaveTo(battleSceneFor(prefs.getString(keys::GameMode)));
}

void Menu::choose(std::u16string_view battleId) {
  // No save here: the engine commits the store at the end of the frame.
  StoredPrefs prefs(prefStore(engine()), utils);
  prefs.setString(keys::SkarmerBattle, battleId);
  leaveTo("MenuScene");
}

void Menu::leaveTo(std::string_view scene) {
  // A purchase on its way would be paid for on the server and never shown here.
  if (!anyButtonWaiting(engine())) {
    engine().loadScene(scene);
    return;
  }
  if (!leaving_) startRoutine(leaveWhenAnswered(std::string(scene), Button::pressing()));
}

Routine Menu::leaveWhenAnswered(std::string scene, Button* pressed) {
  // The button is held from inside the routine: held as the routine's parameter, its
  // reference was let go too early when the routine ended (the address sanitizer caught it).
  const Ref<Button> way(pressed);
  leaving_ = true;
  // The way out pressed (Back) shows the same spinner as the purchase it waits for.
  const ButtonWait::Scope shown = wayWait_.begin(way);
  // The client gives up on a request after its total time-out; the wait is never longer.
  const double until = engine().time() + static_cast<double>(HttpOptions{}.totalTimeoutMs) / 1000.0 + 1.0;
  co_await waitUntil(
      [this, until, &way] { return !anyButtonWaiting(engine(), way.get()) || engine().time() >= until; });
  // An answer that opens the prize's screen switches at the end of its frame, and ends this
  // routine with the scene; one that stays (a refusal) lets the player leave.
  co_await nextFrame();
  leaving_ = false;
  engine().loadScene(scene);
}

// Only the browser opens: the game stays in its scene and the store is untouched.
void Menu::OpenGroupVk() { openUrl(currentSettings().SocialGroupUrl); }

}  // namespace skarm
