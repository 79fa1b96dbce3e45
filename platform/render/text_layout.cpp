#include "platform/render/text_layout.h"

#include <algorithm>

namespace skarm {

namespace {

std::u32string decode(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out.push_back(0xFFFD);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

struct Line {
  std::u32string chars;
  float width = 0;
  float trailing = 0;  // width of the spaces cut from its end
};

float advanceOf(const GlyphAtlas& atlas, char32_t c) {
  const Glyph* g = atlas.glyph(c);
  return g ? g->advance : 0;
}

float widthOf(const GlyphAtlas& atlas, std::u32string_view s) {
  float w = 0;
  for (char32_t c : s) w += advanceOf(atlas, c);
  return w;
}

void endLine(const GlyphAtlas& atlas, Line& line, std::vector<Line>& out) {
  // Trailing spaces do not count toward alignment.
  while (!line.chars.empty() && line.chars.back() == U' ') {
    line.width -= advanceOf(atlas, U' ');
    line.trailing += advanceOf(atlas, U' ');
    line.chars.pop_back();
  }
  out.push_back(std::move(line));
  line = Line{};
}

// A word wider than the line goes in letter by letter, a new line whenever the next letter does not fit.
void appendByLetters(const GlyphAtlas& atlas, std::u32string_view word, float maxWidth, Line& line,
                     std::vector<Line>& out) {
  for (char32_t c : word) {
    const float a = advanceOf(atlas, c);
    if (!line.chars.empty() && line.width + a > maxWidth) endLine(atlas, line, out);
    line.chars.push_back(c);
    line.width += a;
  }
}

// Greedy breaking in ems: whole words while they fit, a word wider than the line by letters.
void breakParagraph(const GlyphAtlas& atlas, std::u32string_view para, float maxWidth, bool wrap,
                    std::vector<Line>& out) {
  Line line;
  size_t i = 0;
  auto push = [&] { endLine(atlas, line, out); };
  while (i < para.size()) {
    size_t end = i;
    while (end < para.size() && para[end] != U' ') ++end;
    const std::u32string_view word = para.substr(i, end - i);
    const float wordWidth = widthOf(atlas, word);
    if (wrap && !line.chars.empty() && line.width + wordWidth > maxWidth) push();
    if (wrap && wordWidth > maxWidth) {
      appendByLetters(atlas, word, maxWidth, line, out);
    } else {
      line.chars.append(word);
      line.width += wordWidth;
    }
    // The spaces after the word.
    while (end < para.size() && para[end] == U' ') {
      if (!wrap || line.width + advanceOf(atlas, U' ') <= maxWidth || line.chars.empty()) {
        line.chars.push_back(U' ');
        line.width += advanceOf(atlas, U' ');
      }
      ++end;
    }
    i = end;
  }
  push();  // an empty paragraph is still a line
}

}  // namespace

TextLayout layoutText(const GlyphAtlas& atlas, std::u16string_view text, float emSize, const LayoutBox& box,
                      TextAnchor alignment, bool wrap) {
  TextLayout layout;
  if (!atlas.loaded() || emSize <= 0) return layout;
  const float maxWidthEm = box.width / emSize;
  std::vector<Line> lines;
  const std::u32string all = decode(text);
  size_t start = 0;
  while (true) {
    size_t nl = all.find(U'\n', start);
    std::u32string para = all.substr(start, nl == std::u32string::npos ? std::u32string::npos : nl - start);
    std::erase_if(para, [](char32_t c) { return c < 0x20 || c == 0x7F; });  // \r, tabs and the like
    breakParagraph(atlas, para, maxWidthEm, wrap && maxWidthEm > 0, lines);
    if (nl == std::u32string::npos) break;
    start = nl + 1;
  }

  const int anchor = static_cast<int>(alignment);
  const int column = anchor % 3, row = anchor / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  const float lineHeight = atlas.lineHeight() * emSize;
  const float blockHeight = lineHeight * static_cast<float>(lines.size());
  float top = box.y + box.height;  // upper
  if (row == 1) top = box.y + (box.height + blockHeight) * 0.5f;
  if (row == 2) top = box.y + blockHeight;
  // Spare leading goes evenly above and below the letters.
  const float lead = (lineHeight - (atlas.ascent() + atlas.descent()) * emSize) * 0.5f;

  layout.lineHeight = lineHeight;
  layout.lines = static_cast<int>(lines.size());
  layout.caretHeight = (atlas.ascent() + atlas.descent()) * emSize;
  for (size_t l = 0; l < lines.size(); ++l) {
    const Line& line = lines[l];
    const float baseline = top - lead - atlas.ascent() * emSize - lineHeight * static_cast<float>(l);
    const float width = line.width * emSize;
    float pen = box.x;
    if (column == 1) pen = box.x + (box.width - width) * 0.5f;
    if (column == 2) pen = box.x + box.width - width;
    for (char32_t c : line.chars) {
      const Glyph* g = atlas.glyph(c);
      if (!g) continue;
      if (g->x1 > g->x0 && c != U' ')
        layout.glyphs.push_back(
            {{pen + g->x0 * emSize, baseline + g->y0 * emSize}, {pen + g->x1 * emSize, baseline + g->y1 * emSize}, g});
      pen += g->advance * emSize;
    }
    // A typed space moves the caret even though it does not count toward alignment.
    layout.caret = {pen + line.trailing * emSize, baseline};
  }
  return layout;
}

}  // namespace skarm
