// The names of the game's music loops and effects, for every part of the game that plays
// one; the menu's sound design makes the sounds behind them.
#pragma once

namespace skarm {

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

}  // namespace skarm
