// What the window build bakes when the program is built and carries inside it (app/bake_assets
// writes the source): the font's distance-field atlas and every picture of the look library.
// Baking them at start was most of a window's start-up; tests check that the carried ones
// equal a bake made now.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/render/glyph_atlas.h"
#include "platform/render/picture_source.h"

namespace skarm {

namespace baked {

struct Picture {
  const char* name;
  int width, height, border;
  const uint8_t* rgba;  // width * height * 4, as SpritePicture holds it
};

// A build that could not run its bake (a cross build without an emulator) carries none: the
// font's pixels are then null and the picture list empty, and everything is made at start.
extern const BakedFont kFont;
extern const Picture kPictures[];
extern const size_t kPictureCount;

}  // namespace baked

// The look library's pictures as baked, with the painter itself for any name the bake did not
// see; lives for the program.
const PictureSource& bakedLookPictures();

}  // namespace skarm
