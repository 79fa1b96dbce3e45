// Text layout on the real font: breaking, alignment and the letters the game needs.
#include <gtest/gtest.h>

#include "platform/render/glyph_atlas.h"
#include "platform/render/text_layout.h"

namespace skarm {
namespace {

class TextLayoutTest : public ::testing::Test {
 protected:
  // The atlas is loaded once and shared by the suite's tests. A failed load is kept as text,
  // because each test then skips itself with that reason in SetUp.
  static void SetUpTestSuite() {
    atlas = new GlyphAtlas;
    std::string error;
    if (!atlas->load(SKARM_FONT_PATH, error)) loadError = error;
  }
  static void TearDownTestSuite() { delete atlas; }
  void SetUp() override {
    if (!loadError.empty()) GTEST_SKIP() << loadError;
  }
  static inline GlyphAtlas* atlas = nullptr;
  static inline std::string loadError;
};

// Starts beyond any real coordinate, so the first quad sets both axes. A layout without glyphs
// gives back 1e9 in both, which would pass a lower-bound check unnoticed; extentMax mirrors this
// with -1e9.
Vec2 extentMin(const TextLayout& l) {
  Vec2 m{1e9f};
  for (const auto& g : l.glyphs) m = glm::min(m, g.min);
  return m;
}
Vec2 extentMax(const TextLayout& l) {
  Vec2 m{-1e9f};
  for (const auto& g : l.glyphs) m = glm::max(m, g.max);
  return m;
}

TEST_F(TextLayoutTest, CyrillicAndLatinHaveTheirOwnGlyphs) {
  // Glyphs are compared by address: a letter missing from the atlas gets the very glyph of the
  // question mark, so a different pointer means the letter has one of its own.
  const Glyph* question = atlas->glyph(U'?');
  for (char32_t c : {U'A', U'z', U'é', U'С', U'я', U'Ё', U'ї', U'—'}) EXPECT_NE(atlas->glyph(c), question) << int(c);
  EXPECT_EQ(atlas->glyph(U'\u4E2D'), question);  // outside the atlas: the replacement
}

TEST_F(TextLayoutTest, LongTextBreaksAtSpacesWithinTheWidth) {
  // The box spans x from 100 to 400 and y from 100 to 500, in coordinates whose y grows upwards.
  const LayoutBox box{100, 100, 300, 400};
  // Drawn quads reach the distance field's padding beyond the ink.
  const float pad = GlyphAtlas::kPaddingEm * 40 + 1;
  const TextLayout l = layoutText(*atlas, u"Open the big box for a new Skarmer", 40, box, TextAnchor::UpperLeft);
  EXPECT_GT(l.lines, 1);
  EXPECT_GE(extentMin(l).x, box.x - pad - 4);  // a glyph's own side bearing may dip a little
  EXPECT_LE(extentMax(l).x, box.x + box.width + pad);
  EXPECT_LE(extentMax(l).y, box.y + box.height + pad);
  // A word wider than the line is cut into letters rather than run out of the box.
  const TextLayout w = layoutText(*atlas, u"Ооооооооооооооооооооооо", 40, box, TextAnchor::UpperLeft);
  EXPECT_GT(w.lines, 1);
  EXPECT_LE(extentMax(w).x, box.x + box.width + pad);
}

TEST_F(TextLayoutTest, AlignmentPlacesTheBlock) {
  const LayoutBox box{0, 0, 800, 400};
  struct Case {
    TextAnchor anchor;
    float wantCentreX, wantCentreY;  // -1 left/bottom third, 0 centre, 1 right/top
  } cases[] = {{TextAnchor::UpperLeft, -1, 1}, {TextAnchor::MiddleCenter, 0, 0}, {TextAnchor::LowerRight, 1, -1},
               {TextAnchor::UpperRight, 1, 1}, {TextAnchor::MiddleLeft, -1, 0},  {TextAnchor::LowerCenter, 0, -1}};
  for (const Case& c : cases) {
    const TextLayout l = layoutText(*atlas, u"Gems", 60, box, c.anchor);
    const Vec2 centre = (extentMin(l) + extentMax(l)) * 0.5f;
    // Sorts the block's centre into thirds of the 800 by 400 box. A centre at x = 70, y = 365
    // gives -1 and 1, upper left; x = 400, y = 200 gives 0 and 0. The cuts lie near the thirds, so
    // the exact font metrics do not matter.
    const float sx = centre.x < 250 ? -1.0f : centre.x > 550 ? 1.0f : 0.0f;
    const float sy = centre.y < 130 ? -1.0f : centre.y > 270 ? 1.0f : 0.0f;
    EXPECT_EQ(sx, c.wantCentreX) << static_cast<int>(c.anchor);
    EXPECT_EQ(sy, c.wantCentreY) << static_cast<int>(c.anchor);
  }
}

TEST_F(TextLayoutTest, NewlinesMakeLinesAndTheCaretFollowsTheText) {
  const LayoutBox box{0, 0, 1000, 400};
  const TextLayout one = layoutText(*atlas, u"Name", 40, box, TextAnchor::MiddleLeft);
  const TextLayout two = layoutText(*atlas, u"Name\nTag", 40, box, TextAnchor::MiddleLeft);
  EXPECT_EQ(one.lines, 1);
  EXPECT_EQ(two.lines, 2);
  // Four letters at size 40 must carry the caret well past the left edge, where it stands for an
  // empty text.
  EXPECT_GT(one.caret.x, 60);
  const TextLayout spaced = layoutText(*atlas, u"Name ", 40, box, TextAnchor::MiddleLeft);
  EXPECT_GT(spaced.caret.x, one.caret.x + 5) << "a typed space moves the caret";
  const TextLayout empty = layoutText(*atlas, u"", 40, box, TextAnchor::MiddleLeft);
  EXPECT_TRUE(empty.glyphs.empty());
  EXPECT_FLOAT_EQ(empty.caret.x, 0);
  // A lone surrogate or control character is not a crash, and shows as the replacement.
  const TextLayout odd = layoutText(*atlas, std::u16string(u"a\xD800\tb"), 40, box, TextAnchor::MiddleLeft);
  EXPECT_EQ(odd.glyphs.size(), 3u);
}

TEST(GlyphAtlasLoad, AMissingOrBrokenFontIsAClearError) {
  GlyphAtlas atlas;
  std::string error;
  // The second argument is just a name for the message: no file of that name is opened when the
  // bytes are handed in.
  EXPECT_FALSE(atlas.loadBytes({}, "empty.ttf", error));
  EXPECT_NE(error.find("empty.ttf"), std::string::npos);
  const std::string junk = "<html>not a font at all, but long enough to look at</html>";
  EXPECT_FALSE(atlas.loadBytes(std::vector<unsigned char>(junk.begin(), junk.end()), "junk.ttf", error));
  EXPECT_NE(error.find("junk.ttf"), std::string::npos);
  EXPECT_FALSE(atlas.load("/no/such/font.ttf", error));
  EXPECT_NE(error.find("/no/such/font.ttf"), std::string::npos);
  // Three refused loads must leave the atlas unloaded. It then has not even the replacement glyph
  // to give, so glyph() returns null, and layoutText has to cope with that by returning no quads.
  EXPECT_FALSE(atlas.loaded());
  EXPECT_EQ(atlas.glyph(U'a'), nullptr);
  EXPECT_TRUE(layoutText(atlas, u"abc", 40, LayoutBox{0, 0, 100, 100}, TextAnchor::MiddleCenter).glyphs.empty());
}

}  // namespace
}  // namespace skarm
