/*
 * Asks SDL for the per-user folder first and builds one from the environment only when SDL gives
 * none.
 */
#include "platform/device/data_folder.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace skarm {

namespace {

std::string fallbackFolder() {
  std::filesystem::path base;
  // A relative XDG_DATA_HOME is ignored, as it would depend on the working directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return "";
  }
  const std::filesystem::path folder = base / "skarmers";
  // The error code overload does not throw on failure; the path is returned either way.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder.string() + "/";
}

}  // namespace

std::string defaultDataFolder() {
  if (char* path = SDL_GetPrefPath("skarmers", "skarm")) {
    std::string folder = path;
    // SDL allocated the path, so it is copied first and then released with SDL_free().
    SDL_free(path);
    if (!folder.empty()) return folder;
  }
  return fallbackFolder();
}

}  // namespace skarm
