// The records the game server sends, with their members in the order the server writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/roster.h"

namespace skarm {

struct Account {
  int32_t trophies = 0;
  int32_t coins = 0;
  int32_t gems = 0;
  int32_t ID = 0;
  // The characters' ownership members, in the order of accountCharacterOrder().
  std::vector<std::u16string> characters = std::vector<std::u16string>(accountCharacterOrder().size());
  std::u16string name;
  std::u16string icon;
  int32_t code = 0;

  // The ownership member of a character by its flag-key name; nullptr for other names.
  std::u16string* flag(std::u16string_view flagKey);
  const std::u16string* flag(std::u16string_view flagKey) const;
};

struct Box {
  int32_t code = 0;
  int32_t coins = 0;
  int32_t gems = 0;
  std::u16string skarmersIs;
  std::u16string skarmerName;
  std::u16string Reason;
};

struct Shop {
  int32_t code = 0;
  std::u16string name;
  std::u16string Reason;
};

}  // namespace skarm
