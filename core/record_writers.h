// The records as JSON text, written one way for both programs: the server sends them, the
// game's tests and fuzzing write what the server would send. Members go in the order the
// game declares them, strings with the shared escaping (platform/text/json_string.h).
#pragma once

#include <string>

#include "core/records.h"

namespace skarm {

std::string writeAccount(const Account& account);
std::string writeBox(const Box& box);
std::string writeShop(const Shop& shop);

}  // namespace skarm
