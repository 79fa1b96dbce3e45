// A window on the offscreen driver over a fresh engine, with pixel reading helpers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/ui/rect_transform.h"
#include "platform/window/window_app.h"

namespace skarm::test {

struct Rgb {
  int r, g, b;
};

class WindowTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 960;
  static constexpr int kHeight = 540;

  // Opens the window; the test skips when this machine cannot show one.
  void openWindow(WindowOptions options = {});
  // Ticks once and draws, then keeps the pixels.
  void drawOnce();
  // The drawn pixel at engine screen coordinates (origin bottom-left).
  Rgb pixel(int x, int y) const;
  Rgb pixel(Vec2 p) const { return pixel(static_cast<int>(p.x), static_cast<int>(p.y)); }
  // Window points (origin top-left) of an engine screen point.
  static int windowX(float x) { return static_cast<int>(x); }
  static int windowY(float y) { return static_cast<int>(kHeight - y); }
  // Centre of a UI object's rectangle on screen.
  Vec2 centreOf(const char* name) const;
  UiRect rectOf(const char* name) const;

  Engine engine;
  std::unique_ptr<WindowApp> app;
  std::vector<uint8_t> pixels;
};

}  // namespace skarm::test
