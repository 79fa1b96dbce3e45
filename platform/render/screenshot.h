// PNG files of drawn frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skarm {

// RGBA pixels, rows from the top. False with a message when the file cannot be written.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error);

}  // namespace skarm
