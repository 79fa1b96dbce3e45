// The game's font baked once into a coverage atlas: Latin (with Latin-1 and Extended-A),
// Cyrillic U+0400-U+04FF and common punctuation. Sizes are in ems so any font size scales
// from the one bake.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace skarm {

struct Glyph {
  float x0, y0, x1, y1;  // quad relative to the pen on the baseline, ems, y up
  float advance;         // ems
  float u0, v0, u1, v1;  // atlas coordinates, v0 at the top
};

class GlyphAtlas {
 public:
  static constexpr int kBakeEm = 48;  // pixels per em in the atlas
  static constexpr int kSize = 1024;  // atlas width and height

  // Bakes the font file; false with a message when it cannot be read or has no glyphs.
  bool load(const std::string& fontPath, std::string& error);
  // The same from the file's bytes (read by the front end, e.g. from the app's assets);
  // `name` appears in messages.
  bool loadBytes(const std::vector<unsigned char>& font, const std::string& name, std::string& error);
  bool loaded() const { return !glyphs_.empty(); }

  // The glyph of a code point, or the replacement glyph ('?') when the atlas lacks it.
  const Glyph* glyph(char32_t codePoint) const;
  float ascent() const { return ascent_; }      // ems above the baseline
  float descent() const { return descent_; }    // ems below the baseline (positive)
  float lineHeight() const { return lineHeight_; }

  // One byte of coverage per pixel, kSize x kSize, rows from the top.
  const std::vector<uint8_t>& pixels() const { return pixels_; }

 private:
  std::unordered_map<char32_t, Glyph> glyphs_;
  std::vector<uint8_t> pixels_;
  float ascent_ = 0.9f, descent_ = 0.25f, lineHeight_ = 1.2f;
};

}  // namespace skarm
