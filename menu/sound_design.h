// The game's sounds, all synthesised here at start: a calm menu loop, a driving battle
// loop, and short effects for the moments a player should hear.
#pragma once

namespace skarm {

class Mixer;

namespace sounds {
inline constexpr const char* MenuMusic = "music/menu";
inline constexpr const char* BattleMusic = "music/battle";
inline constexpr const char* ButtonPress = "button";
inline constexpr const char* Attack = "attack";
inline constexpr const char* Hit = "hit";
inline constexpr const char* Coin = "coin";
inline constexpr const char* Gem = "gem";
inline constexpr const char* BoxOpen = "box";
inline constexpr const char* Win = "win";
inline constexpr const char* Loss = "loss";
}  // namespace sounds

// Adds every sound to the mixer; a mixer that has them already is left alone.
void loadSoundDesign(Mixer& mixer);

}  // namespace skarm
