/*
 * Makes the scratch folders, named by tag and process id so that parallel runs stay apart.
 */
#include "fuzz_target.h"

#include <unistd.h>

namespace skarm::fuzz {

std::filesystem::path scratchDir(const std::string& tag) {
  std::error_code ec;
  const std::filesystem::path shm = "/dev/shm";
  const auto base = std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
  auto dir = base / ("skarm_fuzz_" + tag + "_" + std::to_string(::getpid()));
  // A repeated call with the same tag empties the folder.
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  return dir;
}

}  // namespace skarm::fuzz
