// The look library: every picture paints, names are found, the roster is covered.
#include <gtest/gtest.h>

#include <set>

#include "core/roster.h"
#include "platform/engine/engine.h"
#include "scenes/look/character_models.h"
#include "scenes/look/sprite_art.h"

namespace skarm {
namespace {

TEST(Look, EveryPicturePaintsSomethingVisible) {
  for (const std::string& name : spriteNames()) {
    SpritePicture p;
    ASSERT_TRUE(paintSprite(name, p)) << name;
    ASSERT_EQ(p.rgba.size(), static_cast<size_t>(p.width) * p.height * 4) << name;
    size_t opaque = 0;
    // Starts at 3 and steps by 4 to visit only the alpha bytes, counting those above 24.
    for (size_t i = 3; i < p.rgba.size(); i += 4) opaque += p.rgba[i] > 24;
    // At least a tenth of the pixels must count: a 64x64 picture has 16384 bytes, so 4096 pixels,
    // and needs more than 409.
    EXPECT_GT(opaque, p.rgba.size() / 4 / 10) << name << " is almost empty";
    // Borders on two opposite sides must leave a middle between them; a picture 64 wide can have a
    // border of 31 but not 32.
    EXPECT_LT(p.border * 2, std::min(p.width, p.height)) << name;
    EXPECT_EQ(lookSprite(name).size, Vec2(p.width, p.height)) << name;
  }
}

TEST(Look, IconsModesAndUnknownNames) {
  std::set<std::vector<uint8_t>> distinct;
  for (std::u16string_view icon : iconValues()) {
    const Sprite s = iconSprite(icon);
    SpritePicture p;
    ASSERT_TRUE(paintSprite(s.name, p)) << s.name;
    distinct.insert(p.rgba);
  }
  // Identical pixels collapse into one set entry, so two icons sharing a picture make the set
  // smaller than the list.
  EXPECT_EQ(distinct.size(), iconValues().size()) << "two icons look the same";
  for (std::u16string_view mode : {u"Crystor", u"Lastfall", u"SkarmBallBeach", u"Lastfall2"}) {
    SpritePicture p;
    EXPECT_TRUE(paintSprite(modeSprite(mode).name, p));
  }
  SpritePicture p;
  EXPECT_FALSE(paintSprite("no/such", p));
  // An unknown name is kept in the sprite and shows only by its zero size.
  EXPECT_EQ(lookSprite("no/such").name, "no/such");
  EXPECT_EQ(lookSprite("no/such").size, Vec2(0, 0));
}

TEST(Look, EveryCharacterHasItsModelWithTheAnimatedParts) {
  Engine engine;
  Object& holder = engine.createObject("Holder");
  for (std::u16string_view id : battleIds()) {
    Object& model = buildCharacterModel(engine, holder, id);
    // Searched from each model's own root, since all the models hang under one holder and repeat
    // the same part names.
    for (const char* part : {"Body", "Head", "ArmL", "ArmR", "LegL", "LegR"})
      EXPECT_NE(model.findChild(part), nullptr) << part;
  }
  EXPECT_EQ(characterLook(u"nobody").body, characterLook(u"varla").body);
}

}  // namespace
}  // namespace skarm
