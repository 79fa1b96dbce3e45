// A device without room, made real for a test: while a FileSizeLimit lives, this process may
// not make any file longer than `bytes`, and a write past that fails as on a full disk. Unlike
// a file's mode this holds for root too (root may raise the limit, but the kernel enforces the
// one that is set), and it touches no other process.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <string>

namespace skarm::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(off_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
    const rlimit limit{static_cast<rlim_t>(bytes), old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

// A file's size in bytes, or -1 when it is not there (a limit of 0 would stop every write of
// the process, the test's servers included, so a caller checks).
inline off_t fileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

}  // namespace skarm::test
