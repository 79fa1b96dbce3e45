/*
 * Reads the install's identifier from its file, or makes one and stores it so that another process
 * never sees it half written. A new value goes to a temporary file, is flushed to disk, and only
 * then gets its final name through link() or rename(). When storing fails, the caller still
 * receives the value just made.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/device/device_info.h"

namespace skarm {

namespace {

constexpr size_t kHexDigits = 32;

bool isIdentifier(const std::string& text) {
  if (text.size() != kHexDigits) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// getline() drops the newline that was stored after the digits. A missing, short or otherwise
// malformed file gives "", which the caller treats as no identifier.
std::string readIdentifier(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text;
  if (in) std::getline(in, text);
  return isIdentifier(text) ? text : "";
}

// 128 bits from the system's random source. Nothing about the hardware goes into it, so the
// server learns nothing it could match against other programs.
std::string newIdentifier() {
  uint64_t parts[2];
  try {
    std::random_device source;
    // Each draw gives 32 bits: the first fills the upper half of a part, the second the lower.
    for (auto& part : parts) part = (uint64_t(source()) << 32) ^ source();
  } catch (...) {
    // std::random_device may throw when no source is available. The process id keeps two processes
    // that start at the same moment from sharing a seed.
    std::mt19937_64 fallback(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                             static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
                             static_cast<uint64_t>(getpid()));
    for (auto& part : parts) part = fallback();
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const uint64_t part : parts) {
    // Shifts 60, 56, ... 0 give 16 digits per part with leading zeros kept, so two parts make
    // exactly the 32 that isIdentifier() demands.
    for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(part >> shift) & 0xF];
  }
  return out;
}

bool writeFully(const std::string& file, const std::string& text) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    // A signal can interrupt write() before anything is written; that is retried, while other
    // errors end the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool ok = written == text.size() && ::fsync(fd) == 0;
  // close() stands first so that the descriptor is released even when writing failed.
  return ::close(fd) == 0 && ok;
}

// The new name is an entry in the folder, so the folder needs its own fsync() for the name to
// survive a power loss.
void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string installIdentifier(const std::string& dataFolder) {
  const std::string folder = dataFolder.empty() ? "." : dataFolder;
  const std::string file = folder + "/device_id";
  if (std::string existing = readIdentifier(file); !existing.empty()) return existing;

  std::string made = newIdentifier();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::ostringstream temp;
  // The process id keeps two processes from writing the same temporary file.
  temp << file << ".tmp-" << getpid();
  if (!writeFully(temp.str(), made + "\n")) {
    ::unlink(temp.str().c_str());
    return made;
  }
  // link() only succeeds when no identifier exists yet, so two first runs at once agree on
  // the one that landed first; a damaged file is replaced whole by rename().
  if (::link(temp.str().c_str(), file.c_str()) == 0) {
    ::unlink(temp.str().c_str());
    syncFolder(folder);
    return made;
  }
  if (errno == EEXIST) {
    // The name is taken: a valid identifier there wins over ours, while an unreadable one falls
    // through to be replaced.
    if (std::string winner = readIdentifier(file); !winner.empty()) {
      ::unlink(temp.str().c_str());
      return winner;
    }
  }
  if (::rename(temp.str().c_str(), file.c_str()) != 0) ::unlink(temp.str().c_str());
  else syncFolder(folder);
  return made;
}

}  // namespace skarm
