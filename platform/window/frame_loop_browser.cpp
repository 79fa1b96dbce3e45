#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <utility>

#include "platform/window/frame_loop.h"

namespace skarm {

namespace {

std::function<FrameOutcome()>& currentFrame() {
  static std::function<FrameOutcome()> frame;
  return frame;
}

void browserFrame() {
  if (currentFrame()() == FrameOutcome::Finished) emscripten_cancel_main_loop();
}

}  // namespace

void runFrameLoop(const std::function<FrameOutcome()>& frame, int, bool paced) {
  currentFrame() = frame;
  // fps 0: the browser's animation frame, which a hidden tab no longer gets. The loop never
  // returns here: the caller's stack stays as it is while the browser calls the frames.
  emscripten_set_main_loop(browserFrame, 0, 1);
  (void)paced;
}

bool focusLossMeansAway() { return false; }

void chooseWindowSize(int& width, int& height) {
  double w = 0, h = 0;
  if (emscripten_get_element_css_size("#canvas", &w, &h) == EMSCRIPTEN_RESULT_SUCCESS && w >= 1 && h >= 1) {
    width = static_cast<int>(std::lround(w));
    height = static_cast<int>(std::lround(h));
  }
}

}  // namespace skarm
