/*
 * Hands the address to SDL_OpenURL, which returns 0 on success, and reports SDL's error text
 * otherwise.
 */
#include <SDL.h>

#include <cstdio>

#include "platform/browser/browser.h"

namespace skarm {

bool openUrlInSystemBrowser(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  std::fprintf(stderr, "skarm: could not open %s: %s\n", url.c_str(), SDL_GetError());
  return false;
}

}  // namespace skarm
