// The shop's screens as the player sees them, drawn by the real renderer on the offscreen
// driver: the hub, a reward screen, the reveal once complete (its hint clear of the halo), and
// the character shop with its three slot views each showing a different model. With
// SKARM_SHOT_DIR set the frames are kept there as PNG files for a look by eye.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "platform/ui/elements.h"
#include "tests/support/window_game.h"

namespace skarm::test {
namespace {

class ShopLook : public WindowGameTest {
 protected:
  // Pixels in a rectangle that differ from `background` by more than a little.
  int differing(const UiRect& r, Rgb background) const {
    return count(r, [&](Rgb p) { return apart(p, background); });
  }
  // The mean colour of those pixels.
  Rgb meanDiffering(const UiRect& r, Rgb background) const {
    long sr = 0, sg = 0, sb = 0, n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
        const Rgb p = pixel(x, y);
        if (!apart(p, background)) continue;
        sr += p.r, sg += p.g, sb += p.b, ++n;
      }
    if (n == 0) return {0, 0, 0};
    return {static_cast<int>(sr / n), static_cast<int>(sg / n), static_cast<int>(sb / n)};
  }
  static bool greenish(Rgb p) { return p.g > p.r + 30 && p.g > p.b; }
};

TEST_F(ShopLook, TheHubShowsBothBoxesTheirButtonsAndTheBalances) {
  StoredPrefs(*store).setString(keys::Coins, u"1234");
  show("ShopScene", 2, "shop.png");
  EXPECT_TRUE(greenish(pixel(centreOf("FreeOpenButton")))) << "the free box's open button";
  const Rgb gold = pixel(centreOf("GoldButton"));
  EXPECT_TRUE(gold.r > 180 && gold.g > 120 && gold.b < 120) << gold.r << " " << gold.g << " " << gold.b;
  const Rgb advert = pixel(centreOf("BigAdvertButton"));
  EXPECT_GT(advert.b, advert.r + 40) << "the advert buttons are blue";
  // The balance is written in its colour inside its rectangle.
  const UiRect balance = rectOf("GoldCount");
  EXPECT_GT(differing(balance, pixel(static_cast<int>(balance.x + balance.width - 2), static_cast<int>(balance.y + 2))),
            50);
  EXPECT_FALSE(engine.find("PanelErrorBoxOpen")) << "no panel until a refusal";
}

// A purchase on its way shows as a ring of dark dots in place of the paid button's label.
TEST_F(ShopLook, APaidButtonWaitingForItsReplyShowsASpinnerInPlaceOfItsLabel) {
  show("ShopScene", 2, "shop_idle.png");
  const UiRect button = rectOf("GoldButton");
  const UiRect left{button.x + button.width * 0.08f, button.y + button.height * 0.2f, button.width * 0.2f,
                    button.height * 0.6f};
  const UiRect ring{button.x + button.width * 0.5f - button.height * 0.36f, button.y + button.height * 0.16f,
                    button.height * 0.72f, button.height * 0.72f};
  auto dark = [](Rgb p) { return p.r < 110 && p.g < 90 && p.b < 90; };
  EXPECT_GT(count(left, dark), 20) << "the label's first letters";
  engine.find("GoldButton")->getComponent<Button>()->waiting = true;
  app->drawFrame();
  pixels = app->readPixels();
  if (const char* out = std::getenv("SKARM_SHOT_DIR")) app->saveScreenshot(std::string(out) + "/shop_waiting.png");
  EXPECT_EQ(count(left, dark), 0) << "no label while waiting";
  EXPECT_GT(count(ring, dark), 30) << "the spinner's dots";
}

TEST_F(ShopLook, ARewardScreenShowsTheGemHeapAndTheAmount) {
  StoredPrefs prefs(*store);
  prefs.setInt(keys::BoxCode, 1);
  prefs.setInt(keys::GemsNew, 12);
  show("BoxBigOpenScene", 2, "reward.png");
  EXPECT_TRUE(greenish(pixel(centreOf("Prize")))) << "the gem heap";
  const int lit = count(rectOf("Amount"), [](Rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; });
  EXPECT_GT(lit, 100) << "\"12\" in white";
}

TEST_F(ShopLook, TheRevealCompleteShowsTheWhiteHaloTheCharacterAndItsName) {
  StoredPrefs(*store).setString(keys::NewSkarmer, u"Zuda");
  show("charactersDropped", 90, "reveal.png");
  const UiRect halo = rectOf("Backdrop");
  // The halo's ring, five times its size, crosses the screen's middle row in white.
  int white = 0;
  const int row = static_cast<int>(halo.y + halo.height / 2);
  for (int x = 0; x < kWidth; ++x) {
    const Rgb p = pixel(x, std::clamp(row, 0, kHeight - 1));
    white += p.r > 230 && p.g > 230 && p.b > 230;
  }
  EXPECT_GT(white, 10);
  const Rgb sky{51, 41, 92};  // the camera's background
  EXPECT_GT(differing({kWidth / 2.0f - 60, kHeight / 2.0f - 60, 120, 120}, sky), 2000) << "the character stands there";
  const UiRect name = rectOf("NameSkarmer");
  EXPECT_GT(differing(name, pixel(static_cast<int>(name.x + 4), static_cast<int>(name.y + 4))), 100) << "its name";
  // The hint stands in the halo's open middle: its pale text is drawn there, and none of the
  // white ring is.
  const UiRect hint = rectOf("Ten");
  EXPECT_GT(count(hint, [](Rgb p) { return p.r > 150 && p.b > 200; }), 50) << "\"Touch to continue\"";
  EXPECT_EQ(count(hint, [](Rgb p) { return p.r > 240 && p.g > 240 && p.b > 240; }), 0) << "the halo's ring";
}

TEST_F(ShopLook, TheCharacterShopShowsThreeDifferentModelsInItsThreeViews) {
  const char* names[] = {"Zuda", "Pimi", "Gorv"};
  for (int slot = 1; slot <= 3; ++slot) {
    server.script("/shop/characters_slot" + std::to_string(slot) + "/name", {names[slot - 1]});
    server.script("/shop/characters_slot" + std::to_string(slot) + "/cost", {"300"});
  }
  show("CharacterShop", 30, "character_shop.png");
  const Rgb backgrounds[] = {{41, 56, 102}, {56, 41, 102}, {41, 77, 92}};
  Rgb means[3];
  for (int slot = 0; slot < 3; ++slot) {
    const UiRect view{kWidth * (slot / 3.0f) + 20, kHeight * 0.3f + 10, kWidth / 3.0f - 40, kHeight * 0.58f - 20};
    EXPECT_GT(differing(view, backgrounds[slot]), 1500) << "a model in view " << slot + 1;
    means[slot] = meanDiffering(view, backgrounds[slot]);
  }
  // One spot, three layers: each view draws only its own model, so their colours differ.
  EXPECT_TRUE(apart(means[0], means[1], 40));
  EXPECT_TRUE(apart(means[1], means[2], 40));
  EXPECT_TRUE(apart(means[0], means[2], 40));
  // Around the views: the game's usual backdrop, not black.
  for (const Rgb around : {pixel(kWidth / 2, 8), pixel(8, kHeight - 8), pixel(kWidth - 8, kHeight / 5)})
    EXPECT_GT(around.r + around.g + around.b, 90) << around.r << "," << around.g << "," << around.b;
}

}  // namespace
}  // namespace skarm::test
