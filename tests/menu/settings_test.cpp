// The settings screen: the developer panel, the camera switch, the name change and the five
// developer actions.
#include "core/settings.h"
#include "menu/setting_logic.h"
#include "menu/settings_load.h"
#include "platform/text/utf.h"
#include "tests/menu/menu_fixture.h"

namespace skarm::test {
namespace {

// Both controllers are wired by hand with just the objects these tests look at. The tests about
// what the screen shows keep one order: put the values into the store, build the controller, then
// step, and only then look at panels and labels.
class SettingsTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // Works on a copy of the settings MenuTest has just installed, so only the developer names
    // differ from them. One name is Cyrillic, so the match is also tried outside ASCII.
    Settings settings = currentSettings();
    settings.DeveloperNames = {u"DevSkarm", u"Тестер"};
    useSettings(settings);
  }
  SettingsLoad& buildLoad() {
    SettingsLoad& s = controller<SettingsLoad>();
    // Both panels start hidden, so one that is active after the step was opened by the controller.
    s.debug = make("Debug", false);
    s.developer = make("Developer", false);
    s.buttonCame = text("CameraLabel");
    return s;
  }
  SettingLogic& buildLogic() {
    SettingLogic& s = controller<SettingLogic>();
    s.input = inputField("NameInput", 16);
    s.panelNameError = make("NameError", false);
    s.panelName = make("NamePanel", false);
    // A label of its own, so both controllers can stand in one scene without sharing a text.
    s.buttonCame = text("CameraLabel2");
    return s;
  }
};

TEST_F(SettingsTest, OnlyAnExactDeveloperNameOpensTheDeveloperPanel) {
  // Besides the two real names come near misses: other letter case, a trailing space, no name at
  // all and the plain word "null". None of them may open the panels.
  for (const char16_t* name : {u"DevSkarm", u"Тестер", u"devskarm", u"DevSkarm ", u"тестер", u"", u"null"}) {
    SCOPED_TRACE("namePlayer \"" + toUtf8(name) + "\"");
    freshScene();
    prefs().setString(keys::NamePlayer, name);
    SettingsLoad& s = buildLoad();
    step();
    // The views are needed for the comparison: == on two char16_t pointers would compare
    // addresses, not characters.
    const bool developer = std::u16string_view(name) == u"DevSkarm" || std::u16string_view(name) == u"Тестер";
    EXPECT_EQ(s.debug->activeSelf(), developer);
    EXPECT_EQ(s.developer->activeSelf(), developer);
  }
}

TEST_F(SettingsTest, TheCameraLabelFollowsTheStoredOptionThroughToggles) {
  SettingsLoad& load = buildLoad();
  SettingLogic& logic = buildLogic();
  step();
  // The label names what a press would do, not the present state. With nothing stored the camera
  // counts as off, so the button offers ON, and showing the screen writes no value of its own.
  EXPECT_EQ(load.buttonCame->text, u"3D CAME ON");
  EXPECT_EQ(prefs().getString(keys::Camera3D), u"");
  // Each pair is the stored value and the label after one more press. The first press turns the
  // empty value into "True". The list ends on "True" on purpose: its label, OFF, differs from the
  // one an empty store gives, so the re-entry below proves that the value was read.
  const std::vector<std::pair<const char16_t*, const char16_t*>> afterToggles{
      {u"True", u"3D CAME OFF"}, {u"False", u"3D CAME ON"}, {u"True", u"3D CAME OFF"}};
  for (const auto& [stored, label] : afterToggles) {
    act(logic, "save3DCame");
    EXPECT_EQ(prefs().getString(keys::Camera3D), stored);
    EXPECT_EQ(logic.buttonCame->text, label);
    EXPECT_FALSE(store->hasUnsavedChanges());
  }
  // A new entry into the screen reads the label back from the store.
  freshScene();
  SettingsLoad& again = buildLoad();
  step();
  EXPECT_EQ(again.buttonCame->text, u"3D CAME OFF");
}

TEST_F(SettingsTest, OnlyTheExactTrueCountsAsTheCameraOn) {
  // Near misses of "True" still give the ON label, the one for a camera that is off, so the match
  // neither trims nor ignores case.
  for (const char16_t* stored : {u"true", u"TRUE", u"True ", u"yes"}) {
    freshScene();
    prefs().setString(keys::Camera3D, stored);
    SettingsLoad& s = buildLoad();
    step();
    EXPECT_EQ(s.buttonCame->text, u"3D CAME ON") << toUtf8(stored);
  }
}

TEST_F(SettingsTest, AnEmptyNewNameOpensTheErrorPanelAndStoresAndSendsNothing) {
  prefs().setString(keys::NamePlayer, u"Old");
  SettingLogic& s = buildLogic();
  step();
  // The name panel is opened first, so finding it active after the refused save shows that the
  // save left it open.
  act(s, "panelNameActive");
  act(s, "saveName");
  EXPECT_TRUE(s.panelNameError->activeSelf());
  EXPECT_TRUE(s.panelName->activeSelf());
  EXPECT_EQ(prefs().getString(keys::NamePlayer), u"Old");
  EXPECT_TRUE(reportsAfterPause().empty());
}

TEST_F(SettingsTest, ANewNameIsStoredSavedReportedAndClosesBothPanels) {
  // A single space is a valid name: only an empty text is refused, and the name is stored and
  // reported untrimmed.
  for (const char16_t* name : {u" ", u"Новое имя"}) {
    freshScene();
    // Requests from the earlier pass still count, so this pass asks for one report more than there
    // were and looks at the newest.
    const size_t before = server.requestsTo("/event").size();
    SettingLogic& s = buildLogic();
    step();
    act(s, "panelNameActive");
    act(s, "PanelErrorNameNull");
    s.input->setText(name);
    act(s, "saveName");
    EXPECT_FALSE(s.panelName->activeSelf());
    EXPECT_FALSE(s.panelNameError->activeSelf());
    EXPECT_EQ(prefs().getString(keys::NamePlayer), name);
    EXPECT_FALSE(store->hasUnsavedChanges());
    EXPECT_EQ(reports(before + 1).back(), Report(u"edit_name", name));
  }
}

TEST_F(SettingsTest, TheCurrencyActionsAddToWhatIsStoredAndCountAnUnreadableBalanceAsZero) {
  struct Case {
    const char16_t* stored;
    const char16_t* after;
  };
  for (const char* action : {"DebugAddGold", "DebugAddGems"}) {
    // Both actions run through the same table and differ only in the key they change.
    const std::u16string_view key = std::string_view(action) == "DebugAddGold" ? keys::Coins : keys::Gems;
    // Each case adds 9999. 100 gives 10099 and -100 gives 9899. An empty text, "abc" and
    // 99999999999, which does not fit an int, count as 0 and give 9999. 2147480000 would reach
    // 2147489999, past the int maximum, so the result stops at 2147483647 instead of wrapping to a
    // negative balance.
    for (const Case& c : {Case{u"100", u"10099"}, Case{u"", u"9999"}, Case{u"abc", u"9999"}, Case{u"-100", u"9899"},
                          Case{u"99999999999", u"9999"}, Case{u"2147480000", u"2147483647"}}) {
      SCOPED_TRACE(std::string(action) + " on \"" + toUtf8(c.stored) + "\"");
      freshScene();
      prefs().setString(key, c.stored);
      SettingLogic& s = buildLogic();
      act(s, action);
      EXPECT_EQ(prefs().getString(key), c.after);
      EXPECT_FALSE(store->hasUnsavedChanges());
    }
  }
}

TEST_F(SettingsTest, TheBoxTimeResetStoresTheFixedPastTimeForBothBoxes) {
  SettingLogic& s = buildLogic();
  act(s, "DebugBoxTimeReset");
  EXPECT_EQ(prefs().getString(keys::LastOpenBoxTime), u"1594873808");
  EXPECT_EQ(prefs().getString(keys::LastOpenBoxBigTime), u"1594873808");
  EXPECT_FALSE(store->hasUnsavedChanges());
}

TEST_F(SettingsTest, LockAndUnlockTouchOnlyTheirListsAndLockThenUnlockLeavesAllSevenOwned) {
  // These five names are in neither action's list. "keep" is a value neither action writes, so a
  // stray write to one of them would show.
  const std::vector<std::u16string_view> untouched{u"Tarko", u"Nilo", u"Ozzi", u"Gorv", u"Nebb"};
  for (std::u16string_view name : untouched) prefs().setString(name, u"keep");
  // Varla is missing from the lock list but present in the unlock list. Stored as owned
  // beforehand, it shows that locking passes it by; the six locked names and this one make the
  // seven owned at the end.
  prefs().setString(u"Varla", u"True");
  SettingLogic& s = buildLogic();
  act(s, "DebugLockAllSkarmers");
  for (std::u16string_view name : {u"Quenna", u"Tikk", u"Pimi", u"Ravik", u"Zuda", u"Kazo"})
    EXPECT_EQ(prefs().getString(name), u"False") << toUtf8(name);
  EXPECT_EQ(prefs().getString(u"Varla"), u"True");
  act(s, "DebugUnlockAll");
  for (std::u16string_view name : {u"Varla", u"Quenna", u"Tikk", u"Pimi", u"Ravik", u"Zuda", u"Kazo"})
    EXPECT_EQ(prefs().getString(name), u"True") << toUtf8(name);
  for (std::u16string_view name : untouched) EXPECT_EQ(prefs().getString(name), u"keep") << toUtf8(name);
  EXPECT_FALSE(store->hasUnsavedChanges());
}

}  // namespace
}  // namespace skarm::test
