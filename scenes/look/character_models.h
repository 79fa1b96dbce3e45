// The look of every character: a model built from simple shapes in the character's colours,
// with a feature of its own (ears, horns, a crown...) so that fighters tell apart at a glance.
#pragma once

#include <span>
#include <string_view>

#include "platform/engine/graphics.h"

namespace skarm {

class Engine;
class Object;

enum class CharacterFeature {
  None,
  Crest,
  Antenna,
  Horns,
  RoundEars,
  Crown,
  Visor,
  Fin,
  TallHat,
  BigEars,
  Tusks,
  LongEars,
  Spikes
};

struct CharacterLook {
  Color body;
  Color accent;
  CharacterFeature feature = CharacterFeature::None;
  float girth = 1.0f;    // body width factor
  float stature = 1.0f;  // body height factor
};

// The colours of a character by battle identifier ("varla", "kazobrown", ...); Varla's for
// an unknown identifier.
CharacterLook characterLook(std::u16string_view battleId);

// Builds a character model as a child of `parent`, named after the battle identifier, with
// child parts the animator moves ("Body", "Head", "ArmL", "ArmR", "LegL", "LegR").
Object& buildCharacterModel(Engine& engine, Object& parent, std::u16string_view battleId);

// The models the bots of one battle may wear (battle identifiers), by the battle's scene
// name ("VarlaScene"); empty for a battle whose bots wear every model.
std::span<const std::u16string_view> botLooks(std::string_view sceneName);

}  // namespace skarm
