/*
 * Stores finished replays as files whose names alone carry their age. Writing goes through a
 * temporary name, a rename and then pruning; pruning and the search for the newest file share one
 * sorted listing, so file times play no part. Trouble in opening, reading, writing or renaming
 * comes back as text in `error`, with false or an empty path.
 */
#include "replay/replay_folder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

namespace skarm {

namespace {

constexpr const char* kPrefix = "battle-";
constexpr const char* kSuffix = ".skrp";

// The two fixed ends take 7 + 5 = 12 characters, so a longer name has something between them. An
// unfinished ".part" file fails the test, so it is neither pruned nor found as the newest.
bool isReplayName(const std::string& name) {
  return name.rfind(kPrefix, 0) == 0 && name.size() > 12 && name.ends_with(kSuffix);
}

std::vector<std::filesystem::path> replaysIn(const std::string& folder) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  // A folder that is missing or cannot be opened sets `ec` and gives an empty list.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && isReplayName(it->path().filename().string())) out.push_back(it->path());
  // Directories list in no set order; after this the front is the oldest and the back the newest.
  std::sort(out.begin(), out.end());
  return out;
}

// UTC time to the millisecond and a running number: names sort in the order written, across
// runs too.
std::string newName() {
  static unsigned sequence = 0;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char name[64];
  // Zero-padded fields make text order equal time order. The number separates names made within
  // one millisecond; it starts at 0001 and goes from 9999 to 0000.
  std::snprintf(name, sizeof name, "%s%04d%02d%02dT%02d%02d%02d.%03dZ-%04u%s", kPrefix, utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis),
                ++sequence % 10000, kSuffix);
  return name;
}

}  // namespace

bool readReplayFile(const std::string& path, Replay& replay, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  // One byte past the limit is enough to tell a file that is too large.
  std::string bytes(kReplayMaxFileBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  // A file shorter than the buffer sets the end and fail flags, which is the normal case; bad()
  // tells a real read error from that.
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  if (!decodeReplay(bytes, replay, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

std::string writeReplayFile(const std::string& folder, const std::string& file, size_t keep, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path path = std::filesystem::path(folder) / newName();
  // Written whole under another name first, so a replay that is there is never half of one.
  const std::filesystem::path partial = path.string() + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    out.close();
    // close() flushes, so a full disk shows here, before the rename. So does a folder that could
    // not be created, because the file in it did not open.
    if (!out) {
      std::filesystem::remove(partial, ec);
      error = "cannot write a replay to " + folder;
      return "";
    }
  }
  std::filesystem::rename(partial, path, ec);
  if (ec) {
    std::filesystem::remove(partial, ec);
    error = "cannot write a replay to " + folder;
    return "";
  }
  if (keep > 0) {
    std::vector<std::filesystem::path> all = replaysIn(folder);
    // With 12 files and `keep` 10 this removes indexes 0 and 1. Adding `keep` to i, not
    // subtracting it from the size, avoids unsigned wraparound when there are fewer files.
    for (size_t i = 0; i + keep < all.size(); ++i) std::filesystem::remove(all[i], ec);
  }
  return path.string();
}

std::string newestReplayFile(const std::string& folder) {
  std::vector<std::filesystem::path> all = replaysIn(folder);
  return all.empty() ? "" : all.back().string();
}

}  // namespace skarm
