// The scenes the box, reward and reveal screens go to, by name.
#pragma once

#include <string_view>

namespace skarm::scenes {
inline constexpr std::string_view Shop = "ShopScene";
inline constexpr std::string_view BoxOpen = "BoxOpenScene";
inline constexpr std::string_view BoxBigOpen = "BoxBigOpenScene";
inline constexpr std::string_view CharactersDropped = "charactersDropped";
}  // namespace skarm::scenes
