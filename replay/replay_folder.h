// Replay files on disk: reading one with a clear error, writing one beside the others under a
// name that sorts by time, keeping only the newest few, finding the newest.
#pragma once

#include <string>

#include "core/replay_file.h"

namespace skarm {

bool readReplayFile(const std::string& path, Replay& replay, std::string& error);
// The path written, or "" with `error`. `keep` 0 keeps every file.
std::string writeReplayFile(const std::string& folder, const std::string& file, size_t keep, std::string& error);
// The newest replay in the folder, or "".
std::string newestReplayFile(const std::string& folder);

}  // namespace skarm
