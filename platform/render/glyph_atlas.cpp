#include "platform/render/glyph_atlas.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <fstream>
#include <iterator>

namespace skarm {

namespace {

struct Range {
  char32_t first;
  int count;
};

// What the game's texts use: ASCII, Latin-1 and Extended-A for names, all of Cyrillic, and
// dashes, quotes, the ellipsis and the euro sign.
constexpr Range kRanges[] = {{0x20, 0x7F - 0x20}, {0xA0, 0x180 - 0xA0}, {0x400, 0x100}, {0x2010, 0x18}, {0x20AC, 1}};

}  // namespace

bool GlyphAtlas::load(const std::string& fontPath, std::string& error) {
  glyphs_.clear();
  std::ifstream in(fontPath, std::ios::binary);
  if (!in) {
    error = "cannot read the font " + fontPath;
    return false;
  }
  const std::vector<unsigned char> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return loadBytes(font, fontPath, error);
}

bool GlyphAtlas::loadBytes(const std::vector<unsigned char>& font, const std::string& name, std::string& error) {
  glyphs_.clear();
  stbtt_fontinfo info;
  // A file that is not a font must not send the reader past its end.
  if (font.size() < 12 || stbtt_GetFontOffsetForIndex(font.data(), 0) < 0 ||
      !stbtt_InitFont(&info, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0))) {
    error = "not a usable TrueType font: " + name;
    return false;
  }
  const float scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(kBakeEm));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  ascent_ = ascent * scale / kBakeEm;
  descent_ = -descent * scale / kBakeEm;
  lineHeight_ = (ascent - descent + gap) * scale / kBakeEm;

  pixels_.assign(static_cast<size_t>(kSize) * kSize, 0);
  stbtt_pack_context pack;
  // Padding keeps neighbouring glyphs apart in the smaller mipmap levels.
  if (!stbtt_PackBegin(&pack, pixels_.data(), kSize, kSize, 0, 4, nullptr)) {
    error = "cannot start the glyph atlas";
    return false;
  }
  std::vector<stbtt_pack_range> ranges;
  std::vector<std::vector<stbtt_packedchar>> packed;
  packed.reserve(std::size(kRanges));
  for (const Range& r : kRanges) {
    packed.emplace_back(static_cast<size_t>(r.count));
    stbtt_pack_range range{};
    range.font_size = STBTT_POINT_SIZE(static_cast<float>(kBakeEm));
    range.first_unicode_codepoint_in_range = static_cast<int>(r.first);
    range.num_chars = r.count;
    range.chardata_for_range = packed.back().data();
    ranges.push_back(range);
  }
  const int ok = stbtt_PackFontRanges(&pack, font.data(), 0, ranges.data(), static_cast<int>(ranges.size()));
  stbtt_PackEnd(&pack);
  if (!ok) error = "some glyphs did not fit the atlas";  // the ones that did are still usable

  const float texel = 1.0f / kSize, em = 1.0f / kBakeEm;
  for (size_t i = 0; i < std::size(kRanges); ++i)
    for (int c = 0; c < kRanges[i].count; ++c) {
      const char32_t cp = kRanges[i].first + static_cast<char32_t>(c);
      if (cp != 0x20 && stbtt_FindGlyphIndex(&info, static_cast<int>(cp)) == 0) continue;  // not in the font
      const stbtt_packedchar& p = packed[i][static_cast<size_t>(c)];
      glyphs_[cp] = Glyph{p.xoff * em, -p.yoff2 * em, p.xoff2 * em, -p.yoff * em, p.xadvance * em,
                          p.x0 * texel, p.y0 * texel, p.x1 * texel, p.y1 * texel};
    }
  if (glyphs_.empty()) {
    error = "the font has none of the game's letters: " + name;
    return false;
  }
  return true;
}

const Glyph* GlyphAtlas::glyph(char32_t codePoint) const {
  if (auto it = glyphs_.find(codePoint); it != glyphs_.end()) return &it->second;
  if (auto it = glyphs_.find(U'?'); it != glyphs_.end()) return &it->second;
  return nullptr;
}

}  // namespace skarm
