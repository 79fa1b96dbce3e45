// The main menu, the fighter choice and the settings as the player sees them, drawn by the real
// renderer on the offscreen driver: the profile's texts inside their rectangles, the chosen
// figure in its colours on its stand, the owned fighters' buttons, and the developer panel for
// a developer name only. With SKARM_SHOT_DIR set the frames are kept there as PNG files.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/settings.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "platform/render/ui_pass.h"
#include "platform/ui/banner_note.h"
#include "platform/ui/elements.h"
#include "scenes/look/character_models.h"
#include "tests/support/window_game.h"

namespace skarm::test {
namespace {

class MenuLook : public WindowGameTest {
 protected:
  Settings settings() const override {
    Settings s = Settings::defaults();
    s.DeveloperNames = {u"DevSkarm", u"Тестер"};
    return s;
  }
  static bool onScreen(const UiRect& r) {
    return r.width > 0 && r.height > 0 && r.x >= 0 && r.y >= 0 && r.x + r.width <= kWidth && r.y + r.height <= kHeight;
  }
  static bool white(Rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; }
  static bool yellow(Rgb p) { return p.r > 190 && p.g > 150 && p.b < 140; }
  // The rectangle of a named child of a named object.
  UiRect rectOfChild(const char* parent, const char* child) const {
    Object* p = engine.find(parent);
    Object* c = p ? p->findChild(child) : nullptr;
    if (!c || !c->getComponent<RectTransform>()) {
      ADD_FAILURE() << "no UI object " << parent << "/" << child;
      return {};
    }
    return c->getComponent<RectTransform>()->screenRect();
  }
  // A pixel of a frame kept earlier, laid out as `pixels`.
  static Rgb pixelIn(const std::vector<uint8_t>& frame, int x, int y) {
    const size_t i = (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4;
    return {frame.at(i), frame.at(i + 1), frame.at(i + 2)};
  }
  StoredPrefs prefs() { return StoredPrefs(*store); }
};

TEST_F(MenuLook, TheProfileWritesTheNameInWhiteAndTheTagInYellowInsideTheirRectangles) {
  prefs().setString(keys::NamePlayer, u"Skarmy");
  prefs().setString(keys::Tag, u"#QX7P2");
  show("MenuScene", 2, "menu_profile.png");
  const UiRect name = rectOf("PlayerName"), tag = rectOf("TagText");
  EXPECT_TRUE(onScreen(name));
  EXPECT_TRUE(onScreen(tag));
  EXPECT_GT(count(name, white), 150) << "\"Skarmy\"";
  EXPECT_GT(count(tag, yellow), 100) << "\"#QX7P2\"";
  EXPECT_FALSE(engine.find("NamePanel")) << "a named player gets no name entry";
}

TEST_F(MenuLook, SixteenWideLettersStayOnTheNamesLineAboveTheTag) {
  prefs().setString(keys::NamePlayer, u"WWWWWWWWWWWWWWWW");
  prefs().setString(keys::Tag, u"#QX7P2");
  show("MenuScene", 2, "menu_long_name.png");
  const UiRect name = rectOf("PlayerName"), tag = rectOf("TagText");
  EXPECT_GT(count(name, white), 400) << "the name is drawn";
  EXPECT_EQ(count(tag, white), 0) << "no letter of the name over the tag";
  EXPECT_GT(count(tag, yellow), 100) << "the tag is readable";
}

// A battle's result over the menu: in yellow, minus sign and all, clear of the profile.
TEST_F(MenuLook, TheResultBannerIsDrawnWithItsMinusAndLeavesTheProfileFree) {
  prefs().setString(keys::NamePlayer, u"Skarmy");
  const auto yellowIn = [&](const std::u16string& message, const char* file) {
    leaveMenuBanner(message);
    show("MenuScene", 2, file);
    return count(rectOf("ResultBanner"), yellow);
  };
  const int unsignedInk = yellowIn(u"Defeated: 6 trophies", "menu_result_banner_plain.png");
  const int signedInk = yellowIn(u"Defeated: \u22126 trophies", "menu_result_banner.png");
  EXPECT_GT(unsignedInk, 300) << "the message is drawn";
  EXPECT_GT(signedInk, unsignedInk + 20) << "the minus sign has its glyph";
  const UiRect banner = rectOf("ResultBanner");
  EXPECT_TRUE(onScreen(banner));
  for (const char* other : {"PlayerName", "TagText", "Trophies", "PlayerIcon"}) {
    const UiRect r = rectOf(other);
    const bool apart = r.x >= banner.x + banner.width || banner.x >= r.x + r.width || r.y >= banner.y + banner.height ||
                       banner.y >= r.y + r.height;
    EXPECT_TRUE(apart) << other;
  }
}

// The interface goes out with what cannot show dropped and its pictures grouped, which must
// leave every pixel as the quads in their written order paint it, on every kind of screen:
// over a 3D view, over an opaque background, with panels over panels, and in battle.
TEST_F(MenuLook, EveryScreenIsPaintedExactlyAsItsInterfaceIsWritten) {
  prefs().setString(keys::NamePlayer, u"Skarmy");
  int plannedCalls = 0, writtenCalls = 0;
  for (const char* scene : {"MenuScene", "SettingsScene", "ShopScene", "CharactersEdit", "IconEditScene",
                            "EventsSelectScene", "infoScene", "Game", "ShopPromo", "CrystorScene"}) {
    show(scene, 2, std::string("as_written_") + scene + ".png");
    const std::vector<uint8_t> planned = app->readPixels();
    plannedCalls += app->lastDrawStats().drawCalls;
    drawInterfaceAsWritten(true);
    app->drawFrame();
    const std::vector<uint8_t> written = app->readPixels();
    writtenCalls += app->lastDrawStats().drawCalls;
    drawInterfaceAsWritten(false);
    ASSERT_EQ(planned.size(), written.size()) << scene;
    size_t differing = 0;
    for (size_t i = 0; i < planned.size(); i += 4)
      differing += !std::equal(planned.begin() + static_cast<ptrdiff_t>(i),
                               planned.begin() + static_cast<ptrdiff_t>(i + 4),
                               written.begin() + static_cast<ptrdiff_t>(i));
    EXPECT_EQ(differing, 0u) << scene << ": pixels that differ from the written order's";
  }
  // The plan did its work: the same screens in fewer calls.
  EXPECT_LT(plannedCalls, writtenCalls);
}

// The policy's paragraphs fill their box line by line and end above Accept.
TEST_F(MenuLook, ThePolicyTextStaysInsideItsBoxAboveAccept) {
  prefs().setString(keys::NamePlayer, u"Skarmy");
  show("MenuScene", 1, "menu_policy.png");
  Object* policy = engine.find("Canvas") ? engine.find("Canvas")->findChild("PolicyPanel") : nullptr;
  ASSERT_NE(policy, nullptr);
  policy->setActive(true);
  app->drawFrame();
  pixels = app->readPixels();
  if (const char* out = std::getenv("SKARM_SHOT_DIR")) app->saveScreenshot(std::string(out) + "/menu_policy.png");
  const UiRect body = rectOfChild("Box", "Body"), accept = rectOfChild("Box", "AcceptButton");
  EXPECT_GT(count(body, white), 2000) << "the text is drawn";
  // Between the body's rectangle and Accept: the panel alone.
  const UiRect gap{body.x, accept.y + accept.height, body.width, body.y - (accept.y + accept.height)};
  ASSERT_GT(gap.height, 0);
  EXPECT_EQ(count(gap, white), 0) << "no line runs out of the box towards Accept";
  // The right margin is used: some line reaches the last sixth of the box's width.
  const UiRect rightSixth{body.x + body.width * 5 / 6, body.y, body.width / 6, body.height};
  EXPECT_GT(count(rightSixth, white), 150) << "lines fill the box's width";
}

// The modes without a card of their own on the menu keep its designed look, which names none
// of them: Crystor never reads as Lastfall 2.
TEST_F(MenuLook, CrystorAndLastfall2KeepACardTrueOfBoth) {
  prefs().setString(keys::NamePlayer, u"Skarmy");
  for (const char16_t* mode : {u"Crystor", u"Lastfall2", u""}) {
    prefs().setString(keys::GameMode, mode);
    show("MenuScene", 2, "menu_mode_card.png");
    Object* label = engine.find("NameEvent");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getComponent<Text>()->text, u"Арена");
    const UiRect card = rectOf("ModeButton");
    // The blades: light steel across the card's middle.
    EXPECT_GT(count({card.x + card.width * 0.4f, card.y + card.height * 0.45f, card.width * 0.2f, card.height * 0.2f},
                    [](Rgb p) { return p.r > 180 && p.g > 180 && p.b > 190; }),
              20);
  }
}

TEST_F(MenuLook, TheChosenFigureStandsInTheMiddleInItsOwnColours) {
  struct Case {
    const char16_t* figure;
    const char* colour;
    bool (*own)(Rgb);
    bool (*other)(Rgb);
  };
  auto teal = [](Rgb p) { return p.g > p.r + 60 && p.b > p.r + 50; };
  auto red = [](Rgb p) { return p.r > p.g + 80 && p.r > p.b + 60; };
  const Case cases[] = {{u"zuda", "teal", teal, red}, {u"varla", "red", red, teal}};
  prefs().setString(keys::NamePlayer, u"Skarmy");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    prefs().setString(keys::SkarmerBattle, c.figure);
    show("MenuScene", 2, std::string("menu_") + c.colour + ".png");
    const UiRect middle{kWidth / 2.0f - 60, kHeight / 2.0f - 90, 120, 150};
    EXPECT_GT(count(middle, c.own), 1500) << "the chosen figure";
    EXPECT_LT(count(middle, c.other), 50) << "no other figure";
  }
}

TEST_F(MenuLook, TheFighterChoiceShowsAnOwnedFighterWithItsNameAndLeavesAnUnownedOnesPlaceEmpty) {
  prefs().setString(u"Zuda", u"True");
  show("CharactersEdit", 2, "characters_edit.png");
  ASSERT_TRUE(engine.find("ButtonZuda"));
  EXPECT_FALSE(engine.find("ButtonTarko"));
  const UiRect varla = rectOf("ButtonVarla"), zuda = rectOf("ButtonZuda");
  EXPECT_TRUE(onScreen(zuda));
  const Rgb button = pixel(static_cast<int>(zuda.x + 12), static_cast<int>(zuda.y + zuda.height / 2));
  EXPECT_GT(button.b, button.r + 40) << "a blue button";
  const UiRect zudaName = rectOfChild("ButtonZuda", "Name");
  EXPECT_TRUE(onScreen(zudaName));
  EXPECT_GT(count(zudaName, white), 100) << "\"Zuda\"";
  // Tarko's button would stand midway between Varla's and Zuda's: only the background is there.
  const UiRect tarko{(varla.x + zuda.x) / 2, varla.y, varla.width, varla.height};
  const Rgb background = pixel(static_cast<int>(tarko.x + tarko.width / 2), static_cast<int>(tarko.y + 4));
  EXPECT_TRUE(apart(background, button)) << "no button there";
  EXPECT_LT(count(tarko, [&](Rgb p) { return apart(p, background); }), 50);
}

// Every owned fighter has its portrait in the grid, in its own colours, like the others.
TEST_F(MenuLook, NiloOzziGorvAndNebbHaveTheirPortraitsInTheFighterGrid) {
  const struct {
    const char16_t* flag;
    const char* button;
    std::u16string_view battleId;
  } fighters[] = {{u"Nilo", "ButtonNilo", u"nilo"},
                  {u"Ozzi", "ButtonOzzi", u"ozzi"},
                  {u"Gorv", "ButtonGorv", u"gorv"},
                  {u"Nebb", "ButtonNebb", u"nebb"}};
  for (const auto& f : fighters) prefs().setString(f.flag, u"True");
  show("CharactersEdit", 2, "characters_edit_portraits.png");
  for (const auto& f : fighters) {
    SCOPED_TRACE(f.button);
    const UiRect icon = rectOfChild(f.button, "Icon");
    const Color body = characterLook(f.battleId).body;
    const Rgb own{static_cast<int>(body.r * 255), static_cast<int>(body.g * 255), static_cast<int>(body.b * 255)};
    EXPECT_GT(count(icon, [&](Rgb p) { return !apart(p, own, 45); }), 200) << "the fighter's own colour";
  }
}

TEST_F(MenuLook, TheDeveloperPanelIsDrawnForADeveloperNameOnly) {
  prefs().setString(keys::NamePlayer, u"Skarmy");
  show("SettingsScene", 2, "settings_player.png");
  EXPECT_FALSE(engine.find("DebugPanel"));
  EXPECT_FALSE(engine.find("DeveloperStrip"));
  const std::vector<uint8_t> player = pixels;
  const UiRect nameButton = rectOf("NameButton");

  prefs().setString(keys::NamePlayer, u"DevSkarm");
  show("SettingsScene", 2, "settings_developer.png");
  const UiRect panel = rectOf("DebugPanel"), strip = rectOf("DeveloperStrip");
  EXPECT_TRUE(onScreen(panel));
  EXPECT_TRUE(onScreen(strip));
  // Pixels of a rectangle that the developer's frame draws otherwise than the player's.
  auto changed = [&](const UiRect& r) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x)
        n += apart(pixel(x, y), pixelIn(player, x, y));
    return n;
  };
  EXPECT_GT(changed(panel), static_cast<int>(panel.width * panel.height / 2)) << "the panel over the background";
  EXPECT_GT(count(strip, yellow), 100) << "\"Developer mode\"";
  EXPECT_EQ(changed(nameButton), 0) << "the rest of the screen stays as it was";
}

}  // namespace
}  // namespace skarm::test
