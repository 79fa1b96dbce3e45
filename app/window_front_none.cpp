/*
 * Playing returns 1 without a message, while watching a replay prints the reason hasWindow gives
 * and returns 2; the two preparation calls do nothing.
 */
#include "app/window_front.h"

#include <cstdio>

namespace skarm {

bool hasWindow(std::string& why) {
  why = "this build has no window; run it with --headless, or build with the window front end (SKARM_WINDOW)";
  return false;
}

void prepareFirstWindow() {}
void finishFirstWindowPreparation() {}
int playInWindow(Game&, ScriptRunner*, const CommandLine&) { return 1; }
int watchReplayFile(const std::string&, int) {
  std::string why;
  hasWindow(why);
  std::fprintf(stderr, "skarm: %s\n", why.c_str());
  return 2;
}

}  // namespace skarm
