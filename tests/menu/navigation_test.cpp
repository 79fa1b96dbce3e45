// The navigation actions, run by name through the registry as their buttons run them.
#include "core/settings.h"
#include "menu/menu.h"
#include "menu/panel_logic.h"
#include "platform/text/utf.h"
#include "tests/menu/menu_fixture.h"

namespace skarm::test {
namespace {

// Runs navigation actions by their registered names and checks which scene the game ends up in and
// what the store holds afterwards. Most tests go through after(), which builds a new Menu, lets it
// run a frame, fires the action and runs another frame before reading the scene name. The store
// outlives the fresh scene, so a test can write preferences before calling after() and the action
// will see them. An action that opens no scene leaves the game in "TestScene".
class NavigationTest : public MenuTest {
 protected:
  // Runs `action` on a fresh menu and the frame after it; the scene it left the game in.
  std::string after(const char* action) {
    freshScene();
    Menu& menu = controller<Menu>();
    // The menu gets a frame of its own before the action, as it would before a player could press
    // a button.
    step();
    act(menu, action);
    step();
    return scene();
  }
};

TEST_F(NavigationTest, EveryLoadingActionOpensItsSceneAndStoresNothing) {
  // Action and scene names do not always correspond, so both are spelled out: "loadCharactersShop"
  // opens "CharacterShop", and "infoScene" starts with a small letter.
  const std::vector<std::pair<const char*, const char*>> table{{"skarmerEdit", "CharactersEdit"},
                                                               {"loadDebugScene", "DebugScene"},
                                                               {"loadIconEditScene", "IconEditScene"},
                                                               {"loadCharactersShop", "CharacterShop"},
                                                               {"loadPromocodeShop", "ShopPromo"},
                                                               {"loadBoxOpenScene", "BoxOpenScene"},
                                                               {"loadEventSelectScene", "EventsSelectScene"},
                                                               {"loadBoxBigOpenScene", "BoxBigOpenScene"},
                                                               {"loadGameScene", "Game"},
                                                               {"loadShopScene", "ShopScene"},
                                                               {"loadInfoScene", "infoScene"},
                                                               {"loadMenuScene", "MenuScene"},
                                                               {"loadSettingsScene", "SettingsScene"}};
  ASSERT_TRUE(store->save());
  // The count is taken once, before the first action, so an entry added by one of them shows up as
  // a mismatch from that action on.
  const auto entries = store->entries().size();
  for (const auto& [action, target] : table) {
    EXPECT_EQ(after(action), target) << action;
    EXPECT_EQ(store->entries().size(), entries) << action;
  }
}

TEST_F(NavigationTest, EverySelectionStoresItsBattleIdentifierUncipheredAndReloadsTheMenu) {
  // The identifiers are lower case throughout because the menu compares them exactly; a stored
  // "Tarko" would show varla instead of tarko.
  const std::vector<std::pair<const char*, const char16_t*>> table{
      {"loadNiloScene", u"nilo"},          {"loadNebbScene", u"nebb"},   {"loadGorvScene", u"gorv"},
      {"loadOzziScene", u"ozzi"},          {"loadVarlaScene", u"varla"}, {"loadTIKKScene", u"tikk"},
      {"loadTarkoScene", u"tarko"},        {"loadZudaScene", u"zuda"},   {"loadPimiScene", u"pimi"},
      {"loadQuennaScene", u"quenna"},      {"loadRavikScene", u"ravik"}, {"loadKazoBrownScene", u"kazobrown"},
      {"loadTIKKVirusScene", u"tikkvirus"}};
  for (const auto& [action, id] : table) {
    EXPECT_EQ(after(action), "MenuScene") << action;
    // Reads the raw store entry rather than going through prefs(), so a ciphered value would not
    // equal the plain identifier.
    EXPECT_EQ(store->getString(prefs().storedKey(keys::SkarmerBattle)), id) << action;
  }
}

TEST_F(NavigationTest, TheBattleButtonOpensTheBattleOfTheStoredMode) {
  // Three modes have a battle of their own, and everything else opens "LastfallScene". That
  // includes the empty mode, the wrongly cased "crystor" and "Lastfall2", while plain "Lastfall"
  // opens "VarlaScene".
  const std::vector<std::pair<const char16_t*, const char*>> table{
      {u"Crystor", "CrystorScene"},    {u"Lastfall", "VarlaScene"}, {u"SkarmBallBeach", "SkarmBallBeachScene"},
      {u"Lastfall2", "LastfallScene"}, {u"", "LastfallScene"},      {u"crystor", "LastfallScene"}};
  for (const auto& [mode, battle] : table) {
    // Written before after() starts its fresh scene, because the action reads the mode when it
    // runs.
    prefs().setString(keys::GameMode, mode);
    EXPECT_EQ(after("loadBattleScene"), battle) << toUtf8(mode);
  }
}

TEST_F(NavigationTest, TheSocialGroupButtonOpensThePageAndChangesNothingElse) {
  // Starts from a copy of the current settings so that only the group's address changes and the
  // rest of the fixture's configuration stays in force.
  Settings settings = currentSettings();
  settings.SocialGroupUrl = "https://skarmers.example/group";
  useSettings(settings);
  // With everything saved beforehand, any unsaved change found later must come from the action.
  ASSERT_TRUE(store->save());
  const auto entries = store->entries();
  // Opening a page is observed as an "open" line on standard output, so the capture has to begin
  // before the action runs. Reading the captured text also ends the capture.
  testing::internal::CaptureStdout();
  EXPECT_EQ(after("OpenGroupVk"), "TestScene");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "open https://skarmers.example/group\n");
  EXPECT_FALSE(store->hasUnsavedChanges());
  EXPECT_EQ(store->entries().size(), entries.size());
}

TEST_F(NavigationTest, ASocialGroupSettingThatIsNoWebAddressOpensNothing) {
  Settings settings = currentSettings();
  // A well-formed address with a scheme other than the web's; the action must print no "open" line
  // and stay in the scene.
  settings.SocialGroupUrl = "file:///etc/passwd";
  useSettings(settings);
  testing::internal::CaptureStdout();
  EXPECT_EQ(after("OpenGroupVk"), "TestScene");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(NavigationTest, APanelShowsAndHidesFromItsButtons) {
  PanelLogic& logic = controller<PanelLogic>();
  // The panel starts hidden, so the first action has something to change. Both actions take effect
  // at once, with no frame in between.
  logic.panelText = make("Panel", false);
  act(logic, "panelSetActive");
  EXPECT_TRUE(logic.panelText->activeSelf());
  act(logic, "panelSetActiveFalse");
  EXPECT_FALSE(logic.panelText->activeSelf());
}

}  // namespace
}  // namespace skarm::test
