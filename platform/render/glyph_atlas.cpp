#include "platform/render/glyph_atlas.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

namespace skarm {

namespace {

struct Range {
  char32_t first;
  int count;
};

// What the game's texts use: ASCII, Latin-1 and Extended-A for names, all of Cyrillic, and
// dashes, quotes, the ellipsis, the euro sign and the minus of the menu's trophy banner.
constexpr Range kRanges[] = {{0x20, 0x7F - 0x20}, {0xA0, 0x180 - 0xA0}, {0x400, 0x100},
                             {0x2010, 0x18},      {0x20AC, 1},          {0x2212, 1}};

struct Baked {
  char32_t codePoint;
  int width, height, xoff, yoff;
  float advance;
  unsigned char* bitmap;  // null for letters without ink (the space)
};

// Distance fields are the slow part of start-up; the font reader is read-only, so the
// letters are shared out among the cores.
void bakeDistanceFields(const stbtt_fontinfo& info, float scale, const std::vector<int>& glyphIndex,
                        std::vector<Baked>& baked) {
  // 128 on the outline; one texel away changes the value by 128 / kPadding.
  constexpr unsigned char kOnEdge = 128;
  constexpr float kDistanceScale = 128.0f / GlyphAtlas::kPadding;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  const size_t workers = 1;  // a page without threads, whatever the processor has
#else
  const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
#endif
  auto bake = [&](size_t first, size_t step) {
    for (size_t i = first; i < baked.size(); i += step) {
      Baked& b = baked[i];
      b.bitmap = stbtt_GetGlyphSDF(&info, scale, glyphIndex[i], GlyphAtlas::kPadding, kOnEdge, kDistanceScale, &b.width,
                                   &b.height, &b.xoff, &b.yoff);
    }
  };
  // With one core the letters are baked here, without a thread.
  if (workers == 1) {
    bake(0, 1);
    return;
  }
  std::vector<std::thread> threads;
  for (size_t w = 0; w < workers; ++w) threads.emplace_back(bake, w, workers);
  for (auto& t : threads) t.join();
}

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

  ownPixels_.assign(static_cast<size_t>(kSize) * kSize, 0);
  pixels_ = ownPixels_.data();
  std::vector<Baked> baked;
  std::vector<int> glyphIndex;
  for (const Range& r : kRanges)
    for (int c = 0; c < r.count; ++c) {
      const char32_t cp = r.first + static_cast<char32_t>(c);
      const int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
      if (glyph == 0 && cp != U' ') continue;  // not in the font
      int advance = 0, bearing = 0;
      stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
      baked.push_back(Baked{cp, 0, 0, 0, 0, advance * scale, nullptr});
      glyphIndex.push_back(glyph);
    }
  bakeDistanceFields(info, scale, glyphIndex, baked);

  std::vector<stbrp_rect> rects;
  for (size_t i = 0; i < baked.size(); ++i) {
    stbrp_rect r{};
    r.id = static_cast<int>(i);
    r.w = baked[i].bitmap ? baked[i].width + 1 : 0;  // a texel apart so filtering never mixes letters
    r.h = baked[i].bitmap ? baked[i].height + 1 : 0;
    rects.push_back(r);
  }
  std::vector<stbrp_node> nodes(kSize);
  stbrp_context pack;
  stbrp_init_target(&pack, kSize, kSize, nodes.data(), static_cast<int>(nodes.size()));
  if (!stbrp_pack_rects(&pack, rects.data(), static_cast<int>(rects.size())))
    error = "some letters did not fit the atlas";  // the ones that did are still usable

  const float texel = 1.0f / kSize, em = 1.0f / kBakeEm;
  for (const stbrp_rect& r : rects) {
    Baked& b = baked[static_cast<size_t>(r.id)];
    if (!r.was_packed) {
      stbtt_FreeSDF(b.bitmap, nullptr);
      continue;
    }
    Glyph g{0, 0, 0, 0, b.advance * em, 0, 0, 0, 0};
    if (b.bitmap) {
      for (int y = 0; y < b.height; ++y)
        std::copy_n(b.bitmap + static_cast<size_t>(y) * b.width, b.width,
                    ownPixels_.begin() + static_cast<ptrdiff_t>(r.y + y) * kSize + r.x);
      stbtt_FreeSDF(b.bitmap, nullptr);
      g = Glyph{
          b.xoff * em, -(b.yoff + b.height) * em, (b.xoff + b.width) * em, -b.yoff * em, b.advance * em, r.x * texel,
          r.y * texel, (r.x + b.width) * texel,   (r.y + b.height) * texel};
    }
    glyphs_[b.codePoint] = g;
  }
  if (glyphs_.empty()) {
    error = "the font has none of the game's letters: " + name;
    return false;
  }
  return true;
}

bool GlyphAtlas::adoptBaked(const BakedFont& baked, const std::vector<unsigned char>& font) {
  if (!baked.pixels || baked.glyphCount == 0 || font.empty() || fontFileHash(font) != baked.fontHash) return false;
  glyphs_.clear();
  for (size_t i = 0; i < baked.glyphCount; ++i) glyphs_[baked.glyphs[i].codePoint] = baked.glyphs[i].glyph;
  ownPixels_.clear();
  ownPixels_.shrink_to_fit();
  pixels_ = baked.pixels;
  ascent_ = baked.ascent, descent_ = baked.descent, lineHeight_ = baked.lineHeight;
  return true;
}

std::vector<BakedGlyph> GlyphAtlas::glyphList() const {
  std::vector<BakedGlyph> list;
  list.reserve(glyphs_.size());
  for (const auto& [cp, g] : glyphs_) list.push_back({cp, g});
  std::sort(list.begin(), list.end(),
            [](const BakedGlyph& a, const BakedGlyph& b) { return a.codePoint < b.codePoint; });
  return list;
}

uint64_t fontFileHash(const std::vector<unsigned char>& font) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char b : font) h = (h ^ b) * 1099511628211ull;
  return h;
}

const Glyph* GlyphAtlas::glyph(char32_t codePoint) const {
  if (auto it = glyphs_.find(codePoint); it != glyphs_.end()) return &it->second;
  if (auto it = glyphs_.find(U'?'); it != glyphs_.end()) return &it->second;
  return nullptr;
}

}  // namespace skarm
