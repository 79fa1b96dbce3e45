// The screens whose content is ours: the device store for developers and the about screen.
#include "core/settings.h"
#include "menu/info_screen.h"
#include "menu/store_view.h"
#include "platform/text/utf.h"
#include "tests/menu/menu_fixture.h"

namespace skarm::test {
namespace {

using ScreensTest = MenuTest;

// Checks two screens of plain text: the listing that StoreView::lines() makes from the store, and
// the version and server lines that InfoScreen paints in its first frame.
TEST_F(ScreensTest, TheStoreViewShowsEntriesDecipheredAndNeverTheToken) {
  prefs().setString(keys::Coins, u"1250");
  prefs().setString(keys::NamePlayer, u"Алиса");
  prefs().setInt(keys::Trophies, 137);
  prefs().setString(u"Tarko", u"True");
  // This value has 43 units: three from "a\nb" and forty x. The 24 that are shown are "a?b" and 21
  // of the x, followed by dots.
  prefs().setString(keys::GameMode, std::u16string(u"a\nb") + std::u16string(40, u'x'));
  // Written past prefs() under a key that the view does not know, so it is only counted among the
  // other entries.
  store->setString(u"left-over", u"x");
  const std::vector<std::u16string> lines = StoreView::lines(*store);
  // Each line is closed with a bar, so a search text ending in "|" also proves that nothing
  // follows it on that line.
  const std::u16string all = [&] {
    std::u16string s;
    for (const auto& l : lines) s += l + u"|";
    return s;
  }();
  // The token comes from the fixture; the view gives only its length.
  EXPECT_NE(all.find(u"Token: (hidden, 30 units)|"), std::u16string::npos) << toUtf8(all);
  EXPECT_EQ(all.find(u"tok0123456789"), std::u16string::npos);
  EXPECT_NE(all.find(u"coins: \"1250\"|"), std::u16string::npos);
  EXPECT_NE(all.find(u"namePlayer: \"Алиса\"|"), std::u16string::npos);
  EXPECT_NE(all.find(u"trophies: 137|"), std::u16string::npos);
  EXPECT_NE(all.find(u"Tarko: \"True\"|"), std::u16string::npos);
  // A control unit shows as '?', and a long value is cut at 24 units.
  EXPECT_NE(all.find(u"GameMode: \"a?b" + std::u16string(21, u'x') + u"...\"|"), std::u16string::npos) << toUtf8(all);
  EXPECT_NE(all.find(u"1 other entries|"), std::u16string::npos);
}

TEST_F(ScreensTest, TheAboutScreenNamesTheVersionAndTheServer) {
  InfoScreen& info = controller<InfoScreen>();
  info.versionText = text("Version");
  info.serverText = text("Server");
  step();
  EXPECT_EQ(info.versionText->text, u"Skarmers version 1.0");
  // The expected address is taken from the running test server, since it is not a fixed one.
  EXPECT_EQ(info.serverText->text, u"Game server: " + fromUtf8(server.baseUrl()));
}

}  // namespace
}  // namespace skarm::test
