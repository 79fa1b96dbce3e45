#include "app/window_front.h"

namespace skarm {

bool hasWindow(std::string& why) {
  why = "this build has no window; run it with --headless, or build with the window front end (SKARM_WINDOW)";
  return false;
}

int playInWindow(Game&, ScriptRunner*, const CommandLine&) { return 1; }

}  // namespace skarm
