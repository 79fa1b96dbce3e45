#include "menu/menu_components.h"

#include "menu/audio_manager.h"
#include "menu/info_screen.h"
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

void registerMenuComponents(ComponentRegistry& registry) {
  registry.add<Loading>().action("Retry", &Loading::Retry);
  registry.add<MenuLoad>();
  registry.add<MenuBanner>();
  registry.add<ResourcesLoad>();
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
      .action("loadNiloScene", &Menu::loadNiloScene)
      .action("loadNebbScene", &Menu::loadNebbScene)
      .action("loadGorvScene", &Menu::loadGorvScene)
      .action("loadOzziScene", &Menu::loadOzziScene)
      .action("loadVarlaScene", &Menu::loadVarlaScene)
      .action("loadTIKKScene", &Menu::loadTIKKScene)
      .action("loadTarkoScene", &Menu::loadTarkoScene)
      .action("loadZudaScene", &Menu::loadZudaScene)
      .action("loadPimiScene", &Menu::loadPimiScene)
      .action("loadQuennaScene", &Menu::loadQuennaScene)
      .action("loadRavikScene", &Menu::loadRavikScene)
      .action("loadKazoBrownScene", &Menu::loadKazoBrownScene)
      .action("loadTIKKVirusScene", &Menu::loadTIKKVirusScene)
      .action("loadGameScene", &Menu::loadGameScene)
      .action("loadShopScene", &Menu::loadShopScene)
      .action("loadInfoScene", &Menu::loadInfoScene)
      .action("OpenGroupVk", &Menu::OpenGroupVk)
      .action("loadMenuScene", &Menu::loadMenuScene)
      .action("loadSettingsScene", &Menu::loadSettingsScene);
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
