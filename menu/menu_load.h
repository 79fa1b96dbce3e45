// Paints the main menu from the device store when the scene starts: the chosen mode, the
// tag, the name, the trophies, the profile icon and the figure of the chosen character.
// It changes nothing in the store.
#pragma once

#include "core/roster.h"
#include "core/roster_fields.h"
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
  // The picture fields by icon value and the figure fields by battle identifier, named and
  // ordered as the roster's columns for them.
  RosterFields<Sprite> icons{menuIconListing()};
  RosterFields<Ref<Object>> figures{menuFigureListing()};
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
