// The character choice screen: shows the choice button of every character the player owns.
// Varla's button, and any other without a field here, is the scene's own business.
#pragma once

#include "core/roster.h"
#include "core/roster_fields.h"
#include "core/utils_my.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace skarm {

class Object;

class CharacterLoad : public ComponentOf<CharacterLoad> {
 public:
  static constexpr const char* kTypeName = "CharacterLoad";

  // The button fields, named and ordered as the roster's choice column, found by flag key.
  RosterFields<Ref<Object>> buttons{choiceListing()};
  UtilsMy utils;

  void visitFields(FieldVisitor& v) override;
  void start() override;
};

}  // namespace skarm
