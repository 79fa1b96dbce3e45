// The atlas and pictures the build baked into the program against a bake made now from the
// same font file and the same painter: any difference means the window would draw texts or
// pictures the code no longer makes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "app/baked_assets.h"
#include "scenes/look/sprite_art.h"

namespace skarm {
namespace {

// A file that cannot be opened yields an empty vector rather than an error, so callers assert that
// the result is not empty before using it.
std::vector<unsigned char> readFont() {
  std::ifstream in(SKARM_FONT_PATH, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BakedAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, so no test here reads the baked
    // data when its pixels are null.
    if (!baked::kFont.pixels) GTEST_SKIP() << "this build carries no bake (cross-built without an emulator)";
  }
};

TEST_F(BakedAssets, TheCarriedAtlasIsTheOneTheFontBakesToNow) {
  const std::vector<unsigned char> font = readFont();
  ASSERT_FALSE(font.empty()) << SKARM_FONT_PATH;
  GlyphAtlas now;
  std::string error;
  ASSERT_TRUE(now.loadBytes(font, SKARM_FONT_PATH, error)) << error;
  GlyphAtlas carried;
  ASSERT_TRUE(carried.adoptBaked(baked::kFont, font));
  // The cast comes before the multiplication so that the byte count is worked out in size_t rather
  // than in the constant's own type.
  EXPECT_EQ(std::memcmp(now.pixels(), carried.pixels(), static_cast<size_t>(GlyphAtlas::kSize) * GlyphAtlas::kSize), 0);
  const auto a = now.glyphList(), b = carried.glyphList();
  // Must stop the test on a mismatch, because the loop indexes both lists by the length of the
  // first.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].codePoint, b[i].codePoint);
    EXPECT_EQ(a[i].glyph, b[i].glyph) << "U+" << std::hex << static_cast<unsigned>(a[i].codePoint);
  }
  EXPECT_EQ(now.ascent(), carried.ascent());
  EXPECT_EQ(now.descent(), carried.descent());
  EXPECT_EQ(now.lineHeight(), carried.lineHeight());
}

TEST_F(BakedAssets, AnotherFontIsBakedAtStartNotGivenTheCarriedAtlas) {
  std::vector<unsigned char> font = readFont();
  ASSERT_FALSE(font.empty());
  // Flipping one bit in the middle keeps the length the same, so a check that compared only sizes
  // would wrongly accept this font.
  font[font.size() / 2] ^= 1;  // one bit of another file
  GlyphAtlas atlas;
  EXPECT_FALSE(atlas.adoptBaked(baked::kFont, font));
  EXPECT_FALSE(atlas.adoptBaked(baked::kFont, {}));
  // Checked after both refusals on the same atlas: a rejected bake must leave it unloaded and
  // without pixels.
  EXPECT_FALSE(atlas.loaded());
  EXPECT_EQ(atlas.pixels(), nullptr);
}

TEST_F(BakedAssets, EveryPictureIsCarriedAsThePainterPaintsItNow) {
  const std::vector<std::string> names = spriteNames();
  // The counts must agree before the loop, which uses one index for both tables; the names are
  // then matched entry by entry, so the order counts too.
  ASSERT_EQ(baked::kPictureCount, names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const baked::Picture& p = baked::kPictures[i];
    ASSERT_EQ(p.name, names[i]);
    SpritePicture now, carried;
    ASSERT_TRUE(paintSprite(names[i], now));
    ASSERT_TRUE(bakedLookPictures().paint(names[i], carried));
    EXPECT_EQ(carried.width, now.width) << names[i];
    EXPECT_EQ(carried.height, now.height) << names[i];
    EXPECT_EQ(carried.border, now.border) << names[i];
    // Compared inside EXPECT_TRUE so that a failure names the picture instead of printing pixel
    // bytes.
    EXPECT_TRUE(carried.rgba == now.rgba) << names[i] << " differs from what the painter makes";
  }
  SpritePicture none;
  EXPECT_FALSE(bakedLookPictures().paint("no/such/picture", none));
}

}  // namespace
}  // namespace skarm
