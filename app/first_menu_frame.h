// `--report-first-menu-frame`: one line, "first menu frame", on standard output once the main
// menu's first frame is out (headless: its first tick; in a window: that tick drawn and shown).
// A process that starts the game can time its start-up to what the player waits for, without
// counting the way out. Unasked, it prints nothing and costs a branch a frame.
#pragma once

#include <cstdio>

#include "platform/engine/engine.h"

namespace skarm {

class FirstMenuFrameReport {
 public:
  explicit FirstMenuFrameReport(bool asked) : pending_(asked) {}

  // Before each tick: the menu's first frame is the first tick that starts in it (its objects
  // have been built by then, and this tick starts and updates them).
  void beforeTick(const Engine& engine) {
    if (pending_ && !menuTicked_) menuTicked_ = engine.activeSceneName() == "MenuScene";
  }
  // After the frame's ticks, and in a window after its swap: says so the first time.
  void afterFrame() {
    if (!pending_ || !menuTicked_) return;
    pending_ = false;
    std::fputs("first menu frame\n", stdout);
    std::fflush(stdout);
  }

 private:
  bool pending_;
  bool menuTicked_ = false;
};

}  // namespace skarm
