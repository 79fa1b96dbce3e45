// Who calls the displayed frames: on a desktop (and a phone) our own loop, paced by the
// display's vsync or a sleep; in a browser page the browser's animation frame, since a page
// that never returns to the browser would never be drawn. The window front end is the same
// in both; only this and the few choices below differ.
#pragma once

#include <functional>

namespace skarm {

enum class FrameOutcome {
  Drawn,     // a frame was drawn and presented
  Away,      // the game is in the background: nothing ran
  Finished,  // the loop ends
};

// Calls `frame` once per displayed frame until it returns Finished. `refreshRate` is the
// display's; `paced` false runs frames back to back (fixed-step tests and benchmarks).
// On a desktop it returns once the loop has ended; in a browser it returns at once and the
// browser keeps calling `frame` (the page never ends the program).
void runFrameLoop(const std::function<FrameOutcome()>& frame, int refreshRate, bool paced);

// Whether the window losing the keyboard focus sends the game to the background. On a
// desktop it does; in a browser only a hidden tab does, since a click outside the page (the
// address bar, another window beside it) leaves the game in plain sight.
bool focusLossMeansAway();

// The window to open: the desktop keeps the asked size; the browser takes the size the page
// gives its canvas, which then follows the page.
void chooseWindowSize(int& width, int& height);

}  // namespace skarm
