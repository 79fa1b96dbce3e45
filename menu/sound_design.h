// The game's sounds, all synthesised here at start: a calm menu loop, a driving battle
// loop, and short effects for the moments a player should hear.
#pragma once

#include "platform/audio/sound_names.h"

namespace skarm {

class Mixer;

// Adds every sound to the mixer; a mixer that has them already is left alone.
void loadSoundDesign(Mixer& mixer);

}  // namespace skarm
