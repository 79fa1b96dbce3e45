// First-run name registration: when the panels open, what an empty name does, and what is
// stored and reported.
#include "menu/registration.h"
#include "menu/setting_logic.h"
#include "platform/text/utf.h"
#include "tests/menu/menu_fixture.h"

namespace skarm::test {
namespace {

// Drives the first-run name entry from the stored name to the closed policy panel. build() wires a
// Registration to hidden panels and a name field of 16 units, the first frame decides from the
// stored name whether the entry opens, and the actions "saveName" and "succesPolitika" move it on.
// Results are read from three places: the panels, the stored name, and the reports that reached
// the server. The stored name must be set before the first frame, as that is when the entry opens.
class RegistrationTest : public MenuTest {
 protected:
  // All panels start hidden, so a visible one was opened by the code under test. The menu's name
  // text starts as "null", which lets a test see it being replaced.
  Registration& build() {
    Registration& r = controller<Registration>();
    r.scene1 = make("NamePanel", false);
    r.scene2 = make("PolicyPanel", false);
    r.TextError = make("NameError", false);
    r.input = inputField("NameInput", 16);
    r.playerName = &text("PlayerName", u"null");
    return r;
  }
};

TEST_F(RegistrationTest, OnlyTheExactTextNullOpensTheNameEntry) {
  // Only the first value matches; the others differ by case, by a space on either side, or by
  // being empty. An empty stored name is thus not treated as unregistered.
  for (const char16_t* stored : {u"null", u"Null", u"NULL", u"null ", u" null", u"", u"Алиса"}) {
    SCOPED_TRACE("namePlayer \"" + toUtf8(stored) + "\"");
    freshScene();
    prefs().setString(keys::NamePlayer, stored);
    Registration& r = build();
    step();
    EXPECT_EQ(r.scene1->activeSelf(), std::u16string_view(stored) == u"null");
    EXPECT_FALSE(r.scene2->activeSelf());
    EXPECT_FALSE(r.TextError->activeSelf());
  }
}

TEST_F(RegistrationTest, AnEmptyNameShowsTheErrorAndStoresAndSendsNothing) {
  prefs().setString(keys::NamePlayer, u"null");
  Registration& r = build();
  step();
  // Nothing was typed, so the field is still empty when the name is saved.
  act(r, "saveName");
  step();
  EXPECT_TRUE(r.TextError->activeSelf());
  EXPECT_TRUE(r.scene1->activeSelf());
  EXPECT_FALSE(r.scene2->activeSelf());
  // The stored name stays "null", so the name entry will open again at the next start.
  EXPECT_EQ(prefs().getString(keys::NamePlayer), u"null");
  EXPECT_TRUE(reportsAfterPause().empty());
}

TEST_F(RegistrationTest, ANameIsStoredReportedAndLeadsToThePolicyThenBothPanelsClose) {
  // A single space counts as a name, and "sixteen_letters_" fills the field exactly to its limit
  // of 16.
  for (const char16_t* name : {u"Алиса", u" ", u"sixteen_letters_"}) {
    SCOPED_TRACE("name \"" + toUtf8(name) + "\"");
    freshScene();
    // The server keeps its requests from earlier cases, so the new report is looked for as one
    // more than the count so far.
    const size_t before = server.requestsTo("/event").size();
    prefs().setString(keys::NamePlayer, u"null");
    Registration& r = build();
    step();
    r.input->setText(name);
    act(r, "saveName");
    EXPECT_TRUE(r.scene2->activeSelf());
    EXPECT_FALSE(r.scene1->activeSelf());
    EXPECT_EQ(prefs().getString(keys::NamePlayer), name);
    EXPECT_EQ(r.playerName->text, name) << "the menu shows the new name, not \"null\"";
    const auto sent = reports(before + 1);
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back(), Report(u"edit_name", name));
    act(r, "succesPolitika");
    EXPECT_FALSE(r.scene1->activeSelf());
    EXPECT_FALSE(r.scene2->activeSelf());
  }
}

// The field cuts the text as it is set, before saving: the first 16 units of the typed name are
// "a_name_far_too_l". The stored and the reported name are both taken after the cut, so they
// agree.
TEST_F(RegistrationTest, TheNameFieldTakesNoMoreThanTheServersSixteenUnits) {
  prefs().setString(keys::NamePlayer, u"null");
  Registration& r = build();
  step();
  r.input->setText(u"a_name_far_too_long_for_the_server");
  act(r, "saveName");
  EXPECT_EQ(prefs().getString(keys::NamePlayer), u"a_name_far_too_l");
  EXPECT_EQ(reports(1).at(0).second, u"a_name_far_too_l");
}

// Both name fields, the first start's and the settings', take only what the server keeps in
// a name, so the name on the device and the one on the server never differ.
TEST_F(RegistrationTest, NeitherNameFieldTakesACharacterTheServerRefuses) {
  const struct {
    std::u16string typed, kept;
  } cases[] = {
      {u"a\u200Bb", u"ab"},                                      // zero-width space
      {u"\U0001F469\u200D\U0001F467", u"\U0001F469\U0001F467"},  // the emoji joiner goes, the emoji stay
      {u"x\u2028y\u2029z", u"xyz"},                              // line and paragraph separators
      {u"\u00ADсофт\u202E", u"софт"},                            // soft hyphen, a direction mark
      {std::u16string(u"q") + char16_t(0xD800) + u"r", u"qr"},   // a lone surrogate
      {u"Жора 42", u"Жора 42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("typed \"" + toUtf8(c.typed) + "\"");
    freshScene();
    prefs().setString(keys::NamePlayer, u"null");
    Registration& r = build();
    SettingLogic& s = controller<SettingLogic>();
    s.input = inputField("NewNameInput", 16);
    step();
    // The filter acts when text is set, so it can be checked on each field before anything is
    // saved.
    for (InputField* field : {r.input.get(), s.input.get()}) {
      field->setText(c.typed);
      EXPECT_EQ(toUtf8(field->text()), toUtf8(c.kept));
    }
    act(r, "saveName");
    EXPECT_EQ(toUtf8(prefs().getString(keys::NamePlayer)), toUtf8(c.kept));
    act(s, "saveName");
    EXPECT_EQ(toUtf8(prefs().getString(keys::NamePlayer)), toUtf8(c.kept));
  }
}

// Each save sends its own report, even when the name is unchanged and the first save has already
// moved on to the policy panel.
TEST_F(RegistrationTest, SavingTwiceReportsTwice) {
  prefs().setString(keys::NamePlayer, u"null");
  Registration& r = build();
  step();
  r.input->setText(u"Bo");
  act(r, "saveName");
  act(r, "saveName");
  EXPECT_EQ(reports(2), (std::vector<Report>{{u"edit_name", u"Bo"}, {u"edit_name", u"Bo"}}));
}

}  // namespace
}  // namespace skarm::test
