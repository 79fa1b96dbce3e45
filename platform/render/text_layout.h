// Lays a text out in a rectangle: lines broken at spaces (and inside words too long for a
// line), aligned as the Text asks, with the caret position after the last character.
#pragma once

#include <string_view>
#include <vector>

#include "platform/engine/math3d.h"
#include "platform/render/glyph_atlas.h"
#include "platform/ui/elements.h"

namespace skarm {

struct PlacedGlyph {
  Vec2 min, max;  // y up, same units as the rectangle
  const Glyph* glyph;
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;
  Vec2 caret{0, 0};       // pen position after the text, on its baseline
  float caretHeight = 0;  // ascent + descent
  float lineHeight = 0;
  int lines = 0;
};

struct LayoutBox {
  float x = 0, y = 0, width = 0, height = 0;  // bottom-left corner, y up
};

// `emSize` is the font size in the rectangle's units. With `wrap` false every paragraph
// stays on one line.
TextLayout layoutText(const GlyphAtlas& atlas, std::u16string_view text, float emSize, const LayoutBox& box,
                      TextAnchor alignment, bool wrap = true);

}  // namespace skarm
