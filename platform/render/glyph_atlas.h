// The game's font baked once into a distance-field atlas: Latin (with Latin-1 and
// Extended-A), Cyrillic U+0400-U+04FF and common punctuation. Each texel holds the distance
// to the letter's outline (0.5 on it), so one bake draws sharp edges at every font size, from
// small captions to titles. Sizes are in ems.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace skarm {

struct Glyph {
  float x0, y0, x1, y1;  // quad relative to the pen on the baseline, ems, y up; it reaches
                         // kPadding texels beyond the letter's ink on every side
  float advance;         // ems
  float u0, v0, u1, v1;  // atlas coordinates, v0 at the top
};

class GlyphAtlas {
 public:
  static constexpr int kBakeEm = 40;  // texels per em in the atlas
  static constexpr int kPadding = 6;  // texels of distance field around each letter
  static constexpr int kSize = 1024;  // atlas width and height
  static constexpr float kPaddingEm = static_cast<float>(kPadding) / kBakeEm;

  // Bakes the font file; false with a message when it cannot be read or has no glyphs.
  bool load(const std::string& fontPath, std::string& error);
  // The same from the file's bytes (read by the front end, e.g. from the app's assets);
  // `name` appears in messages.
  bool loadBytes(const std::vector<unsigned char>& font, const std::string& name, std::string& error);
  bool loaded() const { return !glyphs_.empty(); }

  // The glyph of a code point, or the replacement glyph ('?') when the atlas lacks it.
  const Glyph* glyph(char32_t codePoint) const;
  float ascent() const { return ascent_; }    // ems above the baseline
  float descent() const { return descent_; }  // ems below the baseline (positive)
  float lineHeight() const { return lineHeight_; }

  // One byte of distance per texel (128 on the outline, more inside), kSize x kSize, rows
  // from the top.
  const std::vector<uint8_t>& pixels() const { return pixels_; }

 private:
  std::unordered_map<char32_t, Glyph> glyphs_;
  std::vector<uint8_t> pixels_;
  float ascent_ = 0.9f, descent_ = 0.25f, lineHeight_ = 1.2f;
};

}  // namespace skarm
