// The advert service a build installs: the setting that chooses it, and "none", with which
// the advert buttons do nothing at all.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "platform/ads/no_ad_service.h"
#include "platform/engine/engine.h"
#include "tests/support/temp_dir.h"

namespace skarm::test {
namespace {

TEST(AdvertSetting, ChoosesLocalOrNoneAndRefusesAnythingElse) {
  TempDir dir;
  struct Case {
    const char* line;
    bool loads;
    std::string adverts;
  };
  const Case cases[] = {
      {"", true, "local"},
      {"Adverts = \"none\"\n", true, "none"},
      {"Adverts = \"local\"\n", true, "local"},
      {"Adverts = \"video\"\n", false, "local"},
      {"Adverts = 1\n", false, "local"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(writeFile(dir.file("settings.toml"), c.line));
    // Fresh defaults for each row, so the "none" loaded by the second row can't carry over into
    // the refused rows, which expect Adverts to keep its default "local".
    Settings settings = Settings::defaults();
    std::string error;
    EXPECT_EQ(loadSettingsFile(dir.file("settings.toml"), settings, error), c.loads);
    EXPECT_EQ(settings.Adverts, c.adverts);
    if (!c.loads) {
      EXPECT_NE(error.find("Adverts must be \"local\" or \"none\""), std::string::npos) << error;
    }
  }
}

TEST(NoAdverts, AreNeverSupportedNorReadyAndAShowFailsAFrameLater) {
  Engine engine;
  auto service = std::make_unique<NoAdService>();
  // The reference is taken before the move: addSystem receives the pointer, but the object stays
  // at the same address, so the test can go on calling it.
  NoAdService& none = *service;
  engine.addSystem(std::move(service));
  EXPECT_FALSE(none.isSupported());
  none.initialize("1234", true);
  EXPECT_FALSE(none.isReady("rewardedVideo"));
  int calls = 0;
  // Starts at Finished, a value the test does not expect, so the later check for Failed passes
  // only if the callback really wrote it.
  ShowResult result = ShowResult::Finished;
  none.show("rewardedVideo", [&](ShowResult r) {
    ++calls;
    result = r;
  });
  EXPECT_EQ(calls, 0) << "never from inside show()";
  engine.step();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(result, ShowResult::Failed);
  // A further frame shows that the callback was dropped after its one call rather than repeated
  // every step.
  engine.step();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace skarm::test
