// Bytes as lower-case hexadecimal, two digits a byte: the server's token hashes, battle seeds
// and console secrets are all written this way, and compared as written.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace skarm {

std::string hexBytes(std::span<const unsigned char> bytes);

}  // namespace skarm
