// Where the renderer gets the pixels of a sprite by name. The renderer knows no picture of
// its own: the program hands it the game's painter (the look library) when it opens the
// window, and a picture is painted the first time its name is drawn.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace skarm {

// RGBA pixels, rows from the top, straight (not premultiplied) alpha. `border` is the width
// in pixels of the edge that keeps its size when the picture is stretched (nine-slice);
// 0 stretches the whole picture.
struct SpritePicture {
  int width = 0;
  int height = 0;
  int border = 0;
  std::vector<uint8_t> rgba;
};

class PictureSource {
 public:
  virtual ~PictureSource() = default;
  // Paints the picture called `name`. False, and nothing painted, for an unknown name.
  virtual bool paint(std::string_view name, SpritePicture& out) const = 0;
};

}  // namespace skarm
