/*
 * Ties the action names that buttons are bound to, to the methods they run. One function hands
 * each component type to the registry and chains the actions that type offers; types without
 * actions of their own are added bare. Most actions are fixed pairs of a name and a method, while
 * the fighters' selection actions are read from the roster, so a fighter gets its action from its
 * row there.
 */
#include "menu/menu_components.h"

#include "core/roster.h"
#include "menu/audio_manager.h"
#include "menu/info_screen.h"
#include "menu/last_battle.h"
#include "menu/loading.h"
#include "menu/menu.h"
#include "menu/menu_banner.h"
#include "menu/menu_load.h"
#include "menu/panel_logic.h"
#include "menu/registration.h"
#include "menu/resources_load.h"
#include "menu/setting_logic.h"
#include "menu/settings_load.h"
#include "menu/sound_switches.h"
#include "menu/store_view.h"
#include "platform/engine/component_registry.h"

namespace skarm {

// The action strings are a contract with the scenes: a method can be renamed freely, but a changed
// string no longer matches a button bound to the old one.
void registerMenuComponents(ComponentRegistry& registry) {
  registry.add<Loading>().action("Retry", &Loading::Retry);
  registry.add<MenuLoad>();
  registry.add<MenuBanner>();
  registry.add<LastBattleButton>().action("watch", &LastBattleButton::watch);
  registry.add<ResourcesLoad>();
  // All of these run through Menu::leaveTo and so may wait for a purchase under way, except
  // OpenGroupVk, which stays in the scene.
  registry.add<Menu>()
      .action("skarmerEdit", &Menu::skarmerEdit)
      .action("loadDebugScene", &Menu::loadDebugScene)
      .action("loadIconEditScene", &Menu::loadIconEditScene)
      .action("loadCharactersShop", &Menu::loadCharactersShop)
      .action("loadPromocodeShop", &Menu::loadPromocodeShop)
      .action("loadBattleScene", &Menu::loadBattleScene)
      .action("loadBoxOpenScene", &Menu::loadBoxOpenScene)
      .action("loadEventSelectScene", &Menu::loadEventSelectScene)
      .action("loadBoxBigOpenScene", &Menu::loadBoxBigOpenScene)
      .action("loadGameScene", &Menu::loadGameScene)
      .action("loadShopScene", &Menu::loadShopScene)
      .action("loadInfoScene", &Menu::loadInfoScene)
      .action("OpenGroupVk", &Menu::OpenGroupVk)
      .action("loadMenuScene", &Menu::loadMenuScene)
      .action("loadSettingsScene", &Menu::loadSettingsScene);
  // A selection action per fighter and form, named and bound by the roster.
  auto menu = registry.add<Menu>();
  for (const Character& c : roster()) {
    // An empty name means the row offers no such action, and it is skipped. The lambda keeps its
    // own id instead of a reference to c, because it runs on a later button press, after the loop
    // is over.
    if (!c.selectAction.empty()) menu.action(c.selectAction, [id = c.battleId](Menu& m) { m.choose(id); });
    // The variant passes its own battle id, so one row can lead to two different values under
    // SkarmerBattle.
    if (!c.variantSelectAction.empty())
      menu.action(c.variantSelectAction, [id = c.variantBattleId](Menu& m) { m.choose(id); });
  }
  registry.add<PanelLogic>()
      .action("panelSetActive", &PanelLogic::panelSetActive)
      .action("panelSetActiveFalse", &PanelLogic::panelSetActiveFalse);
  registry.add<Registration>()
      .action("saveName", &Registration::saveName)
      .action("succesPolitika", &Registration::succesPolitika);
  registry.add<SettingsLoad>().action("statusDeveloper", &SettingsLoad::statusDeveloper);
  registry.add<SettingLogic>()
      .action("panelNameActive", &SettingLogic::panelNameActive)
      .action("panelNameClose", &SettingLogic::panelNameClose)
      .action("PanelErrorNameNull", &SettingLogic::PanelErrorNameNull)
      .action("PanelErrorNameNullClose", &SettingLogic::PanelErrorNameNullClose)
      .action("saveName", &SettingLogic::saveName)
      .action("save3DCame", &SettingLogic::save3DCame)
      .action("DebugAddGold", &SettingLogic::DebugAddGold)
      .action("DebugAddGems", &SettingLogic::DebugAddGems)
      .action("DebugBoxTimeReset", &SettingLogic::DebugBoxTimeReset)
      .action("DebugUnlockAll", &SettingLogic::DebugUnlockAll)
      .action("DebugLockAllSkarmers", &SettingLogic::DebugLockAllSkarmers);
  registry.add<AudioManager>().action("InitializeManager", &AudioManager::InitializeManager);
  registry.add<SoundSwitches>()
      .action("switchMusic", &SoundSwitches::switchMusic)
      .action("switchSounds", &SoundSwitches::switchSounds);
  registry.add<InfoScreen>();
  registry.add<StoreView>();
}

}  // namespace skarm
