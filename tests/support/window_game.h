// The whole game in the window build on the offscreen driver, for tests that look at a screen
// as the player sees it: every game component and scene, the systems a running game has (store,
// HTTP, UI events, animation, the local advert service) against a scripted server, and a
// window. With SKARM_SHOT_DIR set, the frames shown are kept there as PNG files.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>

#include "core/settings.h"
#include "platform/engine/component_registry.h"
#include "tests/platform/render/window_fixture.h"
#include "tests/support/served_game.h"

namespace skarm::test {

class WindowGameTest : public ServedGame, public WindowTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The settings the game runs with; the server's address is set over them.
  virtual Settings settings() const { return Settings::defaults(); }

  // Loads the scene and runs `frames` ticks, letting replies in, then draws it.
  void show(const char* scene, int frames, const std::string& shot);
  // Pixels of the rectangle, cut to the screen, for which `test` holds.
  int count(const UiRect& r, const std::function<bool(Rgb)>& test) const;
  // Whether two colours differ by more than `by` over their three channels.
  static bool apart(Rgb a, Rgb b, int by = 60) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > by;
  }

  ComponentRegistry registry;
};

}  // namespace skarm::test
