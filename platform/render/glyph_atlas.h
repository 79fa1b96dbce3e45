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
  bool operator==(const Glyph&) const = default;
};

struct BakedGlyph {
  char32_t codePoint;
  Glyph glyph;
};

// An atlas baked when the program was built (the bake is most of a window's start-up),
// embedded in the program. It stands for the one font file whose bytes hash to fontHash.
struct BakedFont {
  uint64_t fontHash = 0;
  const uint8_t* pixels = nullptr;  // kSize x kSize, as GlyphAtlas::pixels()
  const BakedGlyph* glyphs = nullptr;
  size_t glyphCount = 0;
  float ascent = 0, descent = 0, lineHeight = 0;
};

// FNV-1a over the font file's bytes: what ties a baked atlas to the file it was baked from.
uint64_t fontFileHash(const std::vector<unsigned char>& font);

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
  // Takes a baked atlas in place of baking, when it was baked from these very bytes; false
  // (and nothing changed) otherwise. The atlas's pixels stay where the baked font has them.
  bool adoptBaked(const BakedFont& baked, const std::vector<unsigned char>& font);
  bool loaded() const { return !glyphs_.empty(); }

  // The glyph of a code point, or the replacement glyph ('?') when the atlas lacks it.
  const Glyph* glyph(char32_t codePoint) const;
  float ascent() const { return ascent_; }    // ems above the baseline
  float descent() const { return descent_; }  // ems below the baseline (positive)
  float lineHeight() const { return lineHeight_; }

  // One byte of distance per texel (128 on the outline, more inside), kSize x kSize, rows
  // from the top; null before a load.
  const uint8_t* pixels() const { return pixels_; }
  // Every glyph by code point, in code point order: what a bake writes down.
  std::vector<BakedGlyph> glyphList() const;

 private:
  std::unordered_map<char32_t, Glyph> glyphs_;
  std::vector<uint8_t> ownPixels_;   // a bake of our own
  const uint8_t* pixels_ = nullptr;  // ownPixels_ or a baked font's
  float ascent_ = 0.9f, descent_ = 0.25f, lineHeight_ = 1.2f;
};

}  // namespace skarm
