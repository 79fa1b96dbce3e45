// In a browser the "system browser" is a new tab beside the game's. The new page gets no
// handle back to ours (noopener), so it cannot steer the game's tab elsewhere.
#include <emscripten.h>

#include <cstdio>

#include "platform/browser/browser.h"

namespace skarm {

namespace {

// clang-format off
EM_JS(int, skarm_open_tab, (const char* url), {
  // With noopener the browser hands back no tab, opened or not; only a throw means it failed.
  try {
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on

}  // namespace

bool openUrlInSystemBrowser(const std::string& url) {
  if (skarm_open_tab(url.c_str())) return true;
  std::fprintf(stderr, "skarm: could not open %s\n", url.c_str());
  return false;
}

}  // namespace skarm
