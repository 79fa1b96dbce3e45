// The window front end: an SDL window with an OpenGL ES 3.0 context that drives the engine
// at its fixed 60 ticks a second, draws once per displayed frame, feeds mouse, touch,
// keyboard and typed text to the engine, and takes screenshots.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/draw_stats.h"

namespace skarm {

class Engine;
class PictureSource;
struct BakedFont;

struct WindowOptions {
  int width = 1280;
  int height = 720;
  std::string screenshotPath;
  int screenshotAfterFrames = -1;
  // Exactly one tick per drawn frame and no waiting for the display: tests and benchmarks
  // get the same frames on every machine.
  bool fixedStep = false;
  std::string title = "Skarmers";
  std::string fontPath;  // empty: the font the build was configured with
  // The atlas the build baked from its font, used when the font read is that very file;
  // null, or another font, bakes at start. It outlives the window.
  const BakedFont* bakedFont = nullptr;
  // Called when the game leaves the screen (the window loses its focus, is minimised, or
  // the phone sends the app to the background) and when it comes back. While away no tick
  // runs and nothing is drawn; coming back owes no ticks for the time away.
  std::function<void(bool away)> onAwayChanged;
  // How many engine steps each tick that real time owes makes: a replay watched at x2 or x4
  // makes more, and none while it is paused (the frame is still drawn). Unset: one.
  std::function<int()> stepsPerTick;
  // The engine keeps the screen size it has instead of taking the window's: a replay's touches
  // land on the interface as laid out for the screen it was recorded on.
  bool keepScreenSize = false;
  // Each key pressed, by its name as the keyboard calls it ("Space", "1", "P").
  std::function<void(const std::string& key)> onKeyPressed;
  // After each frame drawn by run() has been shown (its buffers swapped).
  std::function<void()> onFrameShown;
};

class WindowApp {
 public:
  // `pictures` paints the sprites the scenes name (the program's look library); it outlives
  // the window.
  static std::unique_ptr<WindowApp> open(Engine& engine, const PictureSource& pictures, const WindowOptions& options,
                                         std::string& error);
  ~WindowApp();

  // Runs until the window closes or beforeTick returns false; beforeTick runs before every tick
  // (the app's script runner lives there). Returns the exit code.
  int run(const std::function<bool()>& beforeTick);
  bool saveScreenshot(const std::string& path);  // PNG of the next drawn frame

  // The pieces run() is made of, for tests and benchmarks that drive frames themselves.
  bool pumpEvents();  // false once the player asked to quit
  void tick();        // keyboard axes, then one engine step
  void drawFrame();   // draws without presenting
  void present();
  std::vector<uint8_t> readPixels() const;  // RGBA of the last drawn frame, rows from the top
  int drawableWidth() const;
  int drawableHeight() const;
  const DrawStats& lastDrawStats() const;
  void waitForDrawing() const;  // until the GPU has finished the frame, for timing
  // Why the last screenshot failed, if it did.
  const std::string& lastError() const;

 private:
  struct State;
  explicit WindowApp(std::unique_ptr<State> state);
  void tickAsAsked();  // the steps options.stepsPerTick asks for
  std::unique_ptr<State> state_;
};

}  // namespace skarm
