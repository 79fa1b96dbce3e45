// Paints the main menu from the device store when the scene starts: the chosen mode, the
// tag, the name, the trophies, the profile icon and the figure of the chosen character.
// It changes nothing in the store.
#pragma once

#include "core/utils_my.h"
#include "platform/engine/component.h"
#include "platform/engine/graphics.h"
#include "platform/engine/ref.h"

namespace skarm {

class Image;
class Object;
class Text;

class MenuLoad : public ComponentOf<MenuLoad> {
 public:
  static constexpr const char* kTypeName = "MenuLoad";

  Ref<Text> trophies, playerName, nameEvent, tagText;
  Ref<Image> PlayerIcon;
  Sprite ZudaIcon, VarlaIcon, TuvoIcon, TarkoIcon, RavikIcon, QuennaIcon, PimiIcon, KazoIcon, TikkIcon;
  Ref<Object> VarlaMenu, TarkoMenu, TikkMenu, PimiMenu, RavikMenu, QuennaMenu, KazoBrownMenu, TikkVirusMenu, ZudaMenu,
      NiloMenu, OzziMenu, GorvMenu, NebbMenu;
  Ref<Image> buttonMode;
  Sprite LastfallMode, SkarmBallBeachMode;
  UtilsMy utils;

  void visitFields(FieldVisitor& v) override;
  void start() override;

  // The picture field for a stored icon value; null for a value the menu does not know.
  const Sprite* iconFor(std::u16string_view icon) const;
  // The figure field for a stored battle identifier; Varla's for any other value.
  Ref<Object>& figureFor(std::u16string_view battleId);

 private:
  void showMode(std::u16string_view mode);
};

}  // namespace skarm
