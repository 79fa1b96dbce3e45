// The navigation actions that the buttons of the menu and of the other screens are bound to:
// most load one scene, one per fighter (stamped out of the roster) stores the chosen battle
// character and reloads the menu, one
// picks the battle of the chosen mode, and one opens the game's social-group page.
#pragma once

#include <string>
#include <string_view>

#include "core/utils_my.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"
#include "platform/ui/button_wait.h"

namespace skarm {

class Menu : public ComponentOf<Menu> {
 public:
  static constexpr const char* kTypeName = "Menu";

  UtilsMy utils;

  void skarmerEdit();
  void loadDebugScene();
  void loadIconEditScene();
  void loadCharactersShop();
  void loadPromocodeShop();
  void loadBattleScene();
  void loadBoxOpenScene();
  void loadEventSelectScene();
  void loadBoxBigOpenScene();
  void loadGameScene();
  void loadShopScene();
  void loadInfoScene();
  void OpenGroupVk();
  void loadMenuScene();
  void loadSettingsScene();

  // The battle scene of a stored "GameMode" value.
  static std::string_view battleSceneFor(std::u16string_view mode);

  // Stores the chosen battle character and reloads the menu: the action of every fighter's
  // selection button, one per row of the roster (registerMenuComponents).
  void choose(std::u16string_view battleId);

 private:
  // Leaves for `scene`, or, while a purchase of this screen is on its way, once its answer is
  // in (it may lead to the prize's own screen instead) or the client has given up on it.
  void leaveTo(std::string_view scene);
  Routine leaveWhenAnswered(std::string scene, Button* pressed);
  bool leaving_ = false;
  ButtonWait wayWait_;
};

}  // namespace skarm
