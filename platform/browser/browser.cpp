/*
 * Checks an address and passes it to the installed opener, or prints it when none is installed.
 */
#include "platform/browser/browser.h"

#include <cstdio>
#include <utility>

namespace skarm {

namespace {
UrlOpener& currentOpener() {
  // A function-local static is built on first use, so setUrlOpener() may be called at any point
  // during start.
  static UrlOpener opener;
  return opener;
}

// rfind() from position 0 can only match at the beginning, and case matters.
bool isWebAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }
}  // namespace

void setUrlOpener(UrlOpener opener) { currentOpener() = std::move(opener); }

bool openUrl(const std::string& url) {
  if (!isWebAddress(url)) {
    std::fprintf(stderr, "skarm: not opening \"%s\": only http:// and https:// links are opened\n", url.c_str());
    return false;
  }
  if (!currentOpener()) {
    std::printf("open %s\n", url.c_str());
    std::fflush(stdout);
    return true;
  }
  return currentOpener()(url);
}

}  // namespace skarm
