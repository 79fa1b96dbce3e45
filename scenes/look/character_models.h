// The look of every character: a model built from simple shapes in the character's colours.
#pragma once

#include <string_view>

#include "platform/engine/graphics.h"

namespace skarm {

class Engine;
class Object;

struct CharacterLook {
  Color body;
  Color accent;
};

// The colours of a character by battle identifier ("varla", "kazobrown", ...); Varla's for
// an unknown identifier.
CharacterLook characterLook(std::u16string_view battleId);

// Builds a character model as a child of `parent`, named after the battle identifier, with
// child parts the animator moves ("Body", "Head", "ArmL", "ArmR", "LegL", "LegR").
Object& buildCharacterModel(Engine& engine, Object& parent, std::u16string_view battleId);

}  // namespace skarm
