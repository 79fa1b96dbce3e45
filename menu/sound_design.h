// The game's sounds, all synthesised here: a calm menu loop, a driving battle loop, and
// short effects for the moments a player should hear.
#pragma once

#include <functional>
#include <vector>

#include "platform/audio/sound_names.h"

namespace skarm {

class Mixer;

// Adds every sound to the mixer now; a mixer that has them already is left alone.
void loadSoundDesign(Mixer& mixer);
// The same as one job a sound, in the order a player needs them, for making them away from
// the frames (AudioSystem::prepareClips).
std::vector<std::function<void(Mixer&)>> soundDesignJobs();

}  // namespace skarm
