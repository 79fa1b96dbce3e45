// Screenshots: after a number of frames from run(), or at once on request.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/game_components.h"
#include "scenes/scene_groups.h"
#include "tests/platform/render/window_fixture.h"

namespace skarm::test {
namespace {

namespace fs = std::filesystem;

// A missing or unreadable file, or one under 8 bytes, leaves the stream failed and gives false
// before file_size(), which throws on a missing file, is reached. Bytes 1 to 3 of a PNG spell its
// name; the size floor turns down a file that is little more than a header.
bool isPng(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char head[8] = {};
  in.read(head, 8);
  return in && std::string(head + 1, 3) == "PNG" && fs::file_size(path) > 1000;
}

class Screenshots : public WindowTest {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder, which
    // TearDown deletes whole.
    dir = fs::temp_directory_path() / ("skarm_shots_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    registerTestScenes(engine, gameComponents());
    ASSERT_TRUE(engine.loadSceneNow("RenderTestScene"));
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(Screenshots, RunTakesOneAfterTheGivenFramesAndStops) {
  WindowOptions options;
  options.screenshotPath = (dir / "after3.png").string();
  options.screenshotAfterFrames = 3;
  openWindow(options);
  // A skip raised inside openWindow() leaves that function alone, so the body has to return
  // itself: app is null here.
  if (IsSkipped()) return;
  int ticks = 0;
  // The callback alone would go on to its hundredth call; stopping at 3 shows that the screenshot
  // option ends the loop.
  EXPECT_EQ(app->run([&] { return ++ticks < 100; }), 0);
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(isPng(options.screenshotPath));
}

TEST_F(Screenshots, OnRequestAndWithAClearErrorForABadPath) {
  openWindow();
  if (IsSkipped()) return;
  app->tick();
  EXPECT_TRUE(app->saveScreenshot((dir / "now.png").string()));
  EXPECT_TRUE(isPng(dir / "now.png"));
  EXPECT_FALSE(app->saveScreenshot((dir / "missing" / "folder" / "x.png").string()));
  EXPECT_NE(app->lastError().find("cannot write"), std::string::npos) << app->lastError();
  EXPECT_FALSE(app->saveScreenshot(""));
}

TEST_F(Screenshots, WithoutAUsableFontTheSceneStillDraws) {
  std::vector<std::string> errors;
  engine.setErrorSink([&](const std::string& e) { errors.push_back(e); });
  const fs::path notAFont = dir / "font.ttf";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // window tries to load it as a font.
  std::ofstream(notAFont) << "this is no font";
  WindowOptions options;
  options.fontPath = notAFont.string();
  openWindow(options);
  if (IsSkipped()) return;
  // The one error has arrived before any tick, so the sink must be set before openWindow().
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("texts are not drawn"), std::string::npos) << errors[0];
  app->tick();
  EXPECT_TRUE(app->saveScreenshot((dir / "no_font.png").string()));
}

}  // namespace
}  // namespace skarm::test
