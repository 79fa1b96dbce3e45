// The character models that the battle camera and the chasers choose from by the stored
// battle identifier: one scene field per model, named and ordered as the roster's model
// column, compared exactly.
#pragma once

#include <string_view>

#include "core/roster.h"
#include "core/roster_fields.h"
#include "platform/engine/object.h"
#include "platform/engine/ref.h"

namespace skarm {

class ModelChoice : public RosterFields<Ref<Object>> {
 public:
  ModelChoice() : RosterFields(modelListing()) {}
  // The starter's model, which shows before any choice and for a value nobody knows.
  Ref<Object>& starter() { return *find(chosenCharacter(u"").battleId); }
};

}  // namespace skarm
