// The character, mode and icon choice screens.
#include <algorithm>

#include "platform/text/utf.h"
#include "shop/character_load.h"
#include "shop/events_select.h"
#include "shop/icon_edit.h"
#include "tests/menu/menu_fixture.h"

namespace skarm::test {
namespace {

// Builds each choice screen's controller in a bare scene and checks what one step makes of it. For
// the character screen, the helpers fill every button field with a hidden object named after its
// flag, and after the step they read back which of them became active. The mode and icon tests
// call an action by name, check that the store is already saved, then step to reach the menu scene
// and compare the stored value.
class ChoiceTest : public MenuTest {
 protected:
  // The pointers lead into the button table of `c`, so a write through them sets the screen's own
  // field; they must not outlive `c`.
  std::vector<std::pair<Ref<Object>*, const char16_t*>> buttons(CharacterLoad& c) {
    std::vector<std::pair<Ref<Object>*, const char16_t*>> out;
    for (const char16_t* flag :
         {u"Tarko", u"Zuda", u"Quenna", u"Tikk", u"Kazo", u"Ravik", u"Pimi", u"Nilo", u"Ozzi", u"Gorv", u"Nebb"})
      out.emplace_back(c.buttons.find(flag), flag);
    return out;
  }
  CharacterLoad& buildCharacters() {
    CharacterLoad& c = controller<CharacterLoad>();
    for (auto [field, flag] : buttons(c)) *field = make(toUtf8(flag).c_str(), false);
    return c;
  }
  std::vector<std::string> shown(CharacterLoad& c) {
    std::vector<std::string> out;
    for (auto [field, flag] : buttons(c))
      if ((*field)->activeSelf()) out.push_back(toUtf8(flag));
    return out;
  }
};

TEST_F(ChoiceTest, EachOwnedCharacterShowsItsOwnButtonAndNoOther) {
  CharacterLoad& probe = buildCharacters();
  // Only the flags come from `probe`. Each round fills and reads a new CharacterLoad, so the
  // probe's field pointers are not followed here.
  for (auto [field, flag] : buttons(probe)) {
    SCOPED_TRACE(toUtf8(flag));
    freshScene();
    // Resets all eleven flags, since a "True" left by an earlier round would show a second button.
    for (std::u16string_view other :
         {u"Tarko", u"Zuda", u"Quenna", u"Tikk", u"Kazo", u"Ravik", u"Pimi", u"Nilo", u"Ozzi", u"Gorv", u"Nebb"})
      prefs().setString(other, u"False");
    prefs().setString(flag, u"True");
    CharacterLoad& c = buildCharacters();
    step();
    EXPECT_EQ(shown(c), std::vector<std::string>{toUtf8(flag)});
  }
}

TEST_F(ChoiceTest, OnlyTheExactTrueShowsAButtonAndNothingIsHiddenOrWritten) {
  prefs().setString(u"Tarko", u"true");
  prefs().setString(u"Zuda", u"TRUE");
  prefs().setString(u"Quenna", u"True ");
  prefs().setString(u"Tikk", u"False");
  prefs().setString(u"Varla", u"True");  // Varla has no field: the scene shows her button
  // Saved before the screen is built, so that unsaved changes at the end could only come from the
  // screen.
  ASSERT_TRUE(store->save());
  CharacterLoad& c = buildCharacters();
  (*c.buttons.find(u"Nebb"))->setActive(true);  // shown by the scene: stays shown
  step();
  // This test sets no flag for Nebb, so the name in the list shows that an active button is left
  // alone, while the near misses of "True" stay hidden.
  EXPECT_EQ(shown(c), std::vector<std::string>{"Nebb"});
  EXPECT_FALSE(store->hasUnsavedChanges());
}

TEST_F(ChoiceTest, EveryModeIsStoredInPlainTextSavedAndBackToTheMenu) {
  const std::vector<std::pair<const char*, const char16_t*>> table{{"SelectCrystor", u"Crystor"},
                                                                   {"SelectLastfall", u"Lastfall"},
                                                                   {"SelectSkarmBallBeach", u"SkarmBallBeach"},
                                                                   {"SelectLastfall2", u"Lastfall2"},
                                                                   {"SelectLastfall2", u"Lastfall2"}};
  for (const auto& [action, mode] : table) {
    freshScene();
    EventsSelect& e = controller<EventsSelect>();
    act(e, action);
    EXPECT_FALSE(store->hasUnsavedChanges()) << action;
    step();
    EXPECT_EQ(scene(), "MenuScene") << action;
    // Read from the store directly, under the stored key, to see the text as it is kept.
    EXPECT_EQ(store->getString(prefs().storedKey(keys::GameMode)), mode) << action;
  }
}

TEST_F(ChoiceTest, EveryIconIsStoredCipheredSavedReportedAndBackToTheMenu) {
  // The stored name can't be derived from the action: EditIconQuenna stores "IconQuenna", but
  // EditIconZuda stores plain "Zuda".
  const std::vector<std::pair<const char*, const char16_t*>> table{
      {"EditIconZuda", u"Zuda"},     {"EditIconVarla", u"Varla"},       {"EditIconTarko", u"Tarko"},
      {"EditIconTuvo", u"Tuvo"},     {"EditIconQuenna", u"IconQuenna"}, {"EditIconRavik", u"IconRavik"},
      {"EditIconPimi", u"IconPimi"}, {"EditIconKazo", u"Kazo"},         {"EditIconTIKK", u"TIKK"}};
  std::vector<Report> expected;
  for (const auto& [action, icon] : table) {
    freshScene();
    IconEdit& e = controller<IconEdit>();
    act(e, action);
    EXPECT_FALSE(store->hasUnsavedChanges()) << action;
    step();
    EXPECT_EQ(scene(), "MenuScene") << action;
    EXPECT_EQ(prefs().getString(keys::PlayerIcon), icon) << action;
    // The same entry twice: prefs return the plain name, the store holds its ciphered form.
    EXPECT_EQ(store->getString(prefs().storedKey(keys::PlayerIcon)), UtilsMy().Cipher(icon)) << action;
    expected.emplace_back(u"edit_icon", icon);
  }
  // The scene switch right after each choice did not stop its report. The reports travel
  // side by side, so they may arrive in any order.
  std::vector<Report> received = reports(table.size());
  std::sort(received.begin(), received.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(received, expected);
}

}  // namespace
}  // namespace skarm::test
