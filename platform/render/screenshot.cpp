#include "platform/render/screenshot.h"

#include <stb_image_write.h>

namespace skarm {

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error) {
  if (path.empty()) {
    error = "no file name for the screenshot";
    return false;
  }
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
    error = "no drawn frame to save";
    return false;
  }
  // The window has no use for alpha; a screenshot should look as it did on screen.
  std::vector<uint8_t> opaque = rgba;
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  if (!stbi_write_png(path.c_str(), width, height, 4, opaque.data(), width * 4)) {
    error = "cannot write the screenshot " + path;
    return false;
  }
  return true;
}

}  // namespace skarm
