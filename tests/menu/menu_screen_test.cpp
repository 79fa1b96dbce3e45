// The main menu's paint from the store: mode, tag, name, trophies, icon, figure and the
// coin and gem balances with their font shrink.
#include "core/roster.h"
#include "menu/menu_load.h"
#include "menu/resources_load.h"
#include "platform/text/utf.h"
#include "tests/menu/menu_fixture.h"

namespace skarm::test {
namespace {

// Checks what the main menu and the coin and gem display paint from stored preferences. A case
// writes the preferences, builds a controller over objects whose designed values differ from the
// painted ones, runs one frame with step() and then reads back texts, pictures and figures. The
// preferences must be written before that frame, since no later frame is run to pick them up. The
// table tests call freshScene() for each case, so nothing painted for one value is left to satisfy
// the next.
class MenuScreenTest : public MenuTest {
 protected:
  // The menu's fields on their own objects, every figure switched off, every icon picture
  // named after its field.
  MenuLoad& buildMenu() {
    MenuLoad& m = controller<MenuLoad>();
    m.trophies = text("Trophies");
    m.playerName = text("PlayerName");
    m.nameEvent = text("NameEvent");
    m.tagText = text("Tag");
    m.PlayerIcon = image("PlayerIcon", "designed/icon");
    m.buttonMode = image("ButtonMode", "designed/mode");
    m.LastfallMode = Sprite{"mode/Lastfall", {320, 180}};
    m.SkarmBallBeachMode = Sprite{"mode/SkarmBallBeach", {320, 180}};
    // Each picture is named as its field, so a case below names the field it expects.
    for (size_t i = 0; i < m.icons.size(); ++i) m.icons[i] = Sprite{std::string(m.icons.listing()[i].name), {160, 160}};
    // Every figure starts inactive, so one that is active after the frame was switched on by the
    // menu itself.
    for (std::u16string_view id : battleIds()) m.figureFor(id) = make(toUtf8(id).c_str(), false);
    return m;
  }
  // Collects all active figures in battleIds() order instead of stopping at the first. Comparing
  // the result with a one-element list therefore fails both when no figure shows and when a second
  // one is left on.
  std::vector<std::string> activeFigures(MenuLoad& m) {
    std::vector<std::string> out;
    for (std::u16string_view id : battleIds())
      if (m.figureFor(id)->activeSelf()) out.push_back(toUtf8(id));
    return out;
  }
};

TEST_F(MenuScreenTest, ExactlyTheChosenFigureShowsAndAnythingElseShowsVarla) {
  std::vector<std::pair<std::u16string, std::string>> cases;
  for (std::u16string_view id : battleIds()) cases.emplace_back(id, toUtf8(id));
  // Identifiers match whole and by case: "Tarko" and "tarko " both miss "tarko" and fall back to
  // varla, as does the empty string.
  for (const char16_t* other : {u"", u"Tarko", u"tarko ", u"tuvo", u"kazo"}) cases.emplace_back(other, "varla");
  for (const auto& [stored, shown] : cases) {
    SCOPED_TRACE("SkarmerBattle \"" + toUtf8(stored) + "\"");
    freshScene();
    prefs().setString(keys::SkarmerBattle, stored);
    MenuLoad& menu = buildMenu();
    step();
    EXPECT_EQ(activeFigures(menu), std::vector<std::string>{shown});
  }
}

TEST_F(MenuScreenTest, TheStoredIconPicksItsPictureAndAnUnknownOneKeepsTheDesignedPicture) {
  // The stored names follow no single pattern, so each is matched exactly: "Tarko" works bare,
  // Ravik needs the "Icon" prefix, and "TIKK" must be in capitals. The bare "Ravik" and the
  // mixed-case "Tikk" match nothing and leave the designed picture.
  const std::vector<std::pair<std::u16string, std::string>> cases{
      {u"Zuda", "ZudaIcon"},        {u"Varla", "VarlaIcon"},     {u"Tuvo", "TuvoIcon"},
      {u"Tarko", "TarkoIcon"},      {u"IconRavik", "RavikIcon"}, {u"IconQuenna", "QuennaIcon"},
      {u"IconPimi", "PimiIcon"},    {u"Kazo", "KazoIcon"},       {u"TIKK", "TikkIcon"},
      {u"Quenna", "designed/icon"}, {u"Tikk", "designed/icon"},  {u"Ravik", "designed/icon"},
      {u"", "designed/icon"},       {u"zuda", "designed/icon"}};
  for (const auto& [stored, picture] : cases) {
    SCOPED_TRACE("playerIcon \"" + toUtf8(stored) + "\"");
    freshScene();
    prefs().setString(keys::PlayerIcon, stored);
    MenuLoad& menu = buildMenu();
    step();
    EXPECT_EQ(menu.PlayerIcon->sprite.name, picture);
  }
}

TEST_F(MenuScreenTest, OnlyLastfallAndSkarmBallBeachChangeTheModeButton) {
  struct Case {
    const char16_t* mode;
    const char* picture;
    const char16_t* label;
  };
  // Picture and label change together or not at all. "Crystor" is a mode the battle button knows,
  // yet it keeps the designed look here, and "Lastfall2" shows that a matching prefix is not
  // enough.
  for (const Case& c :
       {Case{u"Lastfall", "mode/Lastfall", u"Ластфолл"}, Case{u"SkarmBallBeach", "mode/SkarmBallBeach", u"СкармБол"},
        Case{u"Crystor", "designed/mode", u"designed"}, Case{u"Lastfall2", "designed/mode", u"designed"},
        Case{u"", "designed/mode", u"designed"}, Case{u"lastfall", "designed/mode", u"designed"}}) {
    SCOPED_TRACE("GameMode \"" + toUtf8(c.mode) + "\"");
    freshScene();
    prefs().setString(keys::GameMode, c.mode);
    MenuLoad& menu = buildMenu();
    step();
    EXPECT_EQ(menu.buttonMode->sprite.name, c.picture);
    EXPECT_EQ(menu.nameEvent->text, c.label);
  }
}

TEST_F(MenuScreenTest, TagNameAndTrophiesComeFromTheStoreAndChangeNothingInIt) {
  prefs().setString(keys::Tag, u"#2PP");
  prefs().setString(keys::NamePlayer, u"Алиса");
  // A negative count is painted with its sign, not clamped to zero.
  prefs().setInt(keys::Trophies, -12);
  // Saving first clears the unsaved state, so the check after the frame reports only what painting
  // the menu wrote.
  ASSERT_TRUE(store->save());
  const auto before = store->entries().size();
  MenuLoad& menu = buildMenu();
  step();
  EXPECT_EQ(menu.tagText->text, u"#2PP");
  EXPECT_EQ(menu.playerName->text, u"Алиса");
  EXPECT_EQ(menu.trophies->text, u"-12");
  EXPECT_FALSE(store->hasUnsavedChanges());
  EXPECT_EQ(store->entries().size(), before);
}

TEST_F(MenuScreenTest, AnEmptyStoreShowsEmptyTextsZeroTrophiesAndVarla) {
  // Goes to the store directly, under the key as it is stored, to blank the token that the fixture
  // provides.
  store->setString(prefs().storedKey(keys::Token), u"");
  MenuLoad& menu = buildMenu();
  step();
  EXPECT_EQ(menu.tagText->text, u"");
  EXPECT_EQ(menu.playerName->text, u"");
  EXPECT_EQ(menu.trophies->text, u"0");
  EXPECT_EQ(activeFigures(menu), std::vector<std::string>{"varla"});
}

TEST_F(MenuScreenTest, BalancesShowAsStoredAndLoseFivePointsPerCharacterPastFourRoundedToTens) {
  struct Case {
    const char16_t* stored;
    int fontSize;  // from a designed 40
  };
  // The loss depends on the length of the text, not on its value: 5, 15, 15, 25, 25 and 35 points
  // for five to ten characters. So "123456" goes from 40 to 25, and "1234567" stays at 25 too. A
  // minus sign and leading zeros count as characters, which is why "-1234" and "00042" shrink to
  // 35 like "12345", and text that is no number is shown and measured the same way.
  for (const Case& c : {Case{u"0", 40}, Case{u"1234", 40}, Case{u"12345", 35}, Case{u"-1234", 35}, Case{u"123456", 25},
                        Case{u"-12345", 25}, Case{u"1234567", 25}, Case{u"12345678", 15}, Case{u"123456789", 15},
                        Case{u"1234567890", 5}, Case{u"00042", 35}, Case{u"lots!", 35}}) {
    SCOPED_TRACE("balance \"" + toUtf8(c.stored) + "\"");
    freshScene();
    prefs().setString(keys::Coins, c.stored);
    prefs().setString(keys::Gems, c.stored);
    ResourcesLoad& r = controller<ResourcesLoad>();
    r.goldCountText = text("Gold");
    r.gemsCountText = text("Gems");
    step();
    // Both texts get the same stored value, so coins and gems are held to one shrink rule.
    for (Text* t : {r.goldCountText.get(), r.gemsCountText.get()}) {
      EXPECT_EQ(t->text, c.stored);
      EXPECT_EQ(t->fontSize, c.fontSize);
    }
  }
}

// Coins are never written here, so the gold text must keep both its dash and its size of 40, and
// the missing balance must not stop the gems from being painted.
TEST_F(MenuScreenTest, AnEmptyBalanceKeepsItsDesignedTextAndTheOtherIsStillShown) {
  prefs().setString(keys::Gems, u"123456");
  ResourcesLoad& r = controller<ResourcesLoad>();
  r.goldCountText = text("Gold", u"—");
  r.gemsCountText = text("Gems");
  step();
  EXPECT_EQ(r.goldCountText->text, u"—");
  EXPECT_EQ(r.goldCountText->fontSize, 40);
  EXPECT_EQ(r.gemsCountText->text, u"123456");
  EXPECT_EQ(r.gemsCountText->fontSize, 25);
  // Six characters are two past the four that fit at full size.
  EXPECT_EQ(r.add_numbers_count, 2);
  EXPECT_FLOAT_EQ(r.number_plus, 1.0f);
}

// Thirty digits are 26 past the limit, and at five points each the loss would be 130 from a size
// of 40. The size stops at 1 instead of reaching zero or going negative.
TEST_F(MenuScreenTest, AnAbsurdlyLongBalanceStaysDrawable) {
  prefs().setString(keys::Coins, std::u16string(30, u'9'));
  ResourcesLoad& r = controller<ResourcesLoad>();
  r.goldCountText = text("Gold");
  step();
  EXPECT_EQ(r.goldCountText->fontSize, 1);
}

}  // namespace
}  // namespace skarm::test
