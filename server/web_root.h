// The browser build on the game's own port: the files of one folder under /play/, each with
// its type, the precompressed variant the browser takes, and a tag that lets the browser keep
// its copy. Nothing outside the folder can be reached, whatever the path says: every file is
// checked where it really is after it has been opened, so symlinks and renames cannot lead out.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/http_server.h"

namespace skarm::server {

class WebRoot {
 public:
  static constexpr const char* kPrefix = "/play/";

  // False and `error` when `dir` is not a folder that can be read.
  bool open(const std::string& dir, std::string& error);
  const std::string& folder() const { return root_; }

  // GET /play (sent on to /play/) and GET /play/... on the game's server; nothing before open().
  void attach(HttpServer& http);
  Reply serve(const HttpRequest& request);

  // Files above this are refused rather than held in memory; the cache keeps at most
  // `kCacheBytes` in all, the least recently sent going first.
  static constexpr std::uint64_t kMaxFileBytes = std::uint64_t{128} << 20;
  static constexpr std::uint64_t kCacheBytes = std::uint64_t{256} << 20;

 private:
  struct File {
    std::shared_ptr<const std::string> bytes;
    std::string etag;
  };
  struct Cached {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    File file;
    std::list<std::string>::iterator lru;
  };
  enum class Found { Yes, Missing, TooLarge };

  // Opens ROOT/relative when it is a regular file inside the root, and reads it (or takes
  // the cache's copy of the same file).
  Found load(const std::string& relative, File& file);

  std::string root_;  // resolved, without a trailing slash
  std::mutex mutex_;
  std::unordered_map<std::string, Cached> cache_;  // by the file's resolved path
  std::list<std::string> lru_;                     // most recently sent first
  std::uint64_t cachedBytes_ = 0;
};

// The type a browser expects for a file name, by its extension.
std::string contentTypeOf(std::string_view name);

// Whether an Accept-Encoding header takes `coding` ("gzip", "br"): listed or "*", with a q above 0.
bool acceptsEncoding(std::string_view acceptEncoding, std::string_view coding);

// The relative path a /play/ request names ("index.html" for a folder), or nullopt for one
// that could lead elsewhere: encoded slashes or backslashes, NUL and control bytes, empty,
// "." or ".." segments, and hidden names.
std::optional<std::string> webPathOf(std::string_view requestPath);

}  // namespace skarm::server
