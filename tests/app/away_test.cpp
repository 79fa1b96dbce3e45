// The window build when the game leaves the screen: the window loses its focus (to the loop a
// phone's app going to the background is the same), and the game holds still until it comes
// back. Played by the real window loop on the offscreen driver, with real time passing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "app/game.h"
#include "core/settings.h"
#include "platform/audio/audio_system.h"
#include "platform/window/synthetic_events.h"
#include "platform/window/window_app.h"
#include "scenes/look/sprite_art.h"
#include "tests/support/temp_dir.h"

namespace skarm {
namespace {

using Clock = std::chrono::steady_clock;

// A short block of what the speakers would get; true when any of it is sound.
bool audible(Mixer& mixer) {
  constexpr int kFrames = 256;
  std::vector<float> out(size_t{2} * kFrames);
  mixer.mix(out.data(), kFrames);
  for (float sample : out)
    if (sample != 0.0f) return true;
  return false;
}

TEST(AwayFromTheScreen, NothingTicksOrSoundsWhileAwayAndComingBackRunsNoBurstOfTicks) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  test::TempDir dir;
  GameSetup setup;
  setup.dataDir = dir.path();
  setup.serverUrl = "http://127.0.0.1:9";  // no scene is loaded, so nothing is ever sent
  std::string error;
  auto game = Game::create(setup, error);
  ASSERT_TRUE(game) << error;
  Mixer& mixer = game->engine().system<AudioSystem>()->mixer();
  mixer.addClip("music/steady", std::vector<float>(4800, 0.25f));
  mixer.playMusic("music/steady");
  ASSERT_TRUE(audible(mixer));

  std::vector<Clock::time_point> ticks;
  std::vector<std::pair<bool, Clock::time_point>> changes;
  bool silentAway = false, savedAway = false;
  std::thread back;
  WindowOptions options;
  options.width = 320;
  options.height = 180;
  options.onAwayChanged = [&](bool away) {
    game->setAway(away);
    changes.emplace_back(away, Clock::now());
    if (!away) return;
    silentAway = !audible(mixer);
    savedAway = !game->store().hasUnsavedChanges();
    // Back after much longer than the catch-up the loop allows after a stall.
    if (back.joinable()) back.join();
    back = std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      synthetic::focus(true);
    });
  };
  auto window = WindowApp::open(game->engine(), lookPictures(), options, error);
  if (!window) GTEST_SKIP() << "no display for the window build: " << error;

  size_t ticksAtAway = 0;
  const int code = window->run([&] {
    ticks.push_back(Clock::now());
    if (ticks.size() == 10) {
      game->store().setString(u"left", u"the screen");
      synthetic::focus(false);
      ticksAtAway = ticks.size();
    }
    return changes.size() < 2 || ticks.size() < ticksAtAway + 5;
  });
  if (back.joinable()) back.join();
  EXPECT_EQ(code, 0);

  ASSERT_EQ(changes.size(), 2u);
  EXPECT_TRUE(changes[0].first);
  EXPECT_FALSE(changes[1].first);
  EXPECT_TRUE(silentAway);
  EXPECT_TRUE(savedAway);
  EXPECT_TRUE(audible(mixer)) << "the music goes on once the game is back";
  // No tick ran while away: the one after the tenth came after the return.
  ASSERT_GT(ticks.size(), ticksAtAway + 1);
  EXPECT_GT(ticks[ticksAtAway], changes[1].second);
  // The first frame back runs one tick, as a first frame does; a burst paying for the time away
  // would have run several back to back, without a frame's drawing and waiting between them.
  EXPECT_GE(ticks[ticksAtAway + 1] - ticks[ticksAtAway], std::chrono::milliseconds(5));

  window.reset();
  game.reset();
  useSettings(Settings::defaults());
  std::string reopenError;
  auto store = PrefStore::open(dir.file("prefs.sqlite3"), reopenError);
  ASSERT_TRUE(store) << reopenError;
  EXPECT_EQ(store->getString(u"left"), u"the screen");
}

}  // namespace
}  // namespace skarm
