#include <SDL.h>

#include <chrono>
#include <thread>

#include "platform/window/frame_loop.h"

namespace skarm {

namespace {

// With working vsync the swap has waited already, and a sleep could only miss the next
// refresh. Some drivers accept vsync without waiting (offscreen, Xvfb): a frame done in
// under half the budget shows that, and then the loop waits for the display's rate.
void waitForDisplay(std::chrono::steady_clock::time_point frameStart, std::chrono::duration<double> frameBudget) {
  const auto spent = std::chrono::steady_clock::now() - frameStart;
  const bool vsyncWaits = SDL_GL_GetSwapInterval() != 0 && spent >= frameBudget * 0.5;
  if (!vsyncWaits && spent < frameBudget) std::this_thread::sleep_for(frameBudget - spent);
}

}  // namespace

void runFrameLoop(const std::function<FrameOutcome()>& frame, int refreshRate, bool paced) {
  const auto frameBudget = std::chrono::duration<double>(1.0 / (refreshRate > 0 ? refreshRate : 60));
  for (;;) {
    const auto frameStart = std::chrono::steady_clock::now();
    switch (frame()) {
      case FrameOutcome::Finished: return;
      case FrameOutcome::Away: std::this_thread::sleep_for(std::chrono::milliseconds(50)); break;
      case FrameOutcome::Drawn:
        if (paced) waitForDisplay(frameStart, frameBudget);
        break;
    }
  }
}

bool focusLossMeansAway() { return true; }

void chooseWindowSize(int&, int&) {}

}  // namespace skarm
