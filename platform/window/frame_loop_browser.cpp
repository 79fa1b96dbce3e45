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

bool finished = false;

// The page's face to tests (web/page.js): skarm.away while the game is in the background,
// skarm.drawnFrames counting the frames it ran and drew.
// clang-format off
EM_JS(void, skarm_report_frame, (int drawn), {
  var page = typeof window !== "undefined" ? window.skarm : null;
  if (!page) return;
  page.away = !drawn;
  if (drawn) page.drawnFrames = (page.drawnFrames || 0) + 1;
});
// clang-format on

void browserFrame() {
  if (finished) return;
  const FrameOutcome outcome = currentFrame()();
  if (outcome == FrameOutcome::Finished) {
    finished = true;
    emscripten_cancel_main_loop();
    return;
  }
  skarm_report_frame(outcome == FrameOutcome::Drawn ? 1 : 0);
}

// A hidden tab gets no animation frames, so the window would learn that it went away only on
// coming back. One frame run at the change lets the game go to the background at once (its
// sound paused, its store saved), as a phone app does. SDL's own listener, added with the
// window, has queued the window event by then.
// clang-format off
EM_JS(void, skarm_watch_visibility, (), {
  document.addEventListener("visibilitychange", function() { _skarmPageVisibilityChanged(); });
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void skarmPageVisibilityChanged() { browserFrame(); }

void runFrameLoop(const std::function<FrameOutcome()>& frame, int, bool paced) {
  currentFrame() = frame;
  skarm_watch_visibility();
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
