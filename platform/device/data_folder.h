// Where the game keeps its per-user files (the store, the install's device identifier).
#pragma once

#include <string>

namespace skarm {

// The platform's per-user folder for this game, created if missing, ending in '/'.
// Needs no SDL_Init. When the platform has none, $XDG_DATA_HOME/skarmers/ or
// ~/.local/share/skarmers/; "" only when not even a home folder is known.
std::string defaultDataFolder();

}  // namespace skarm
