#include "server/web_root.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "server/log.h"
#include "server/tokens.h"

namespace skarm::server {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Closes a descriptor on every way out.
struct Descriptor {
  explicit Descriptor(int d) : fd(d) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

// Where an open file really is: the kernel's own name for it, after every symlink and rename.
std::string resolvedPathOf(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::vector<char> target(PATH_MAX + 1);
  const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<size_t>(n) >= target.size()) return {};
  return std::string(target.data(), static_cast<size_t>(n));
}

bool readWhole(int fd, off_t size, std::string& out) {
  out.resize(static_cast<size_t>(size));
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // shrunk while read: the next request reads it again
    done += static_cast<size_t>(n);
  }
  return true;
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// If-None-Match lists tags (weak or strong) or "*"; any that names this version is a match.
bool matchesTag(std::string_view ifNoneMatch, const std::string& etag) {
  while (!ifNoneMatch.empty()) {
    const size_t comma = ifNoneMatch.find(',');
    std::string_view tag = trimmed(ifNoneMatch.substr(0, comma));
    if (tag == "*") return true;
    if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
    if (tag == etag) return true;
    if (comma == std::string_view::npos) break;
    ifNoneMatch.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

std::string contentTypeOf(std::string_view name) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"},
      {".webmanifest", "application/manifest+json"},
      {".txt", "text/plain; charset=utf-8"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".ttf", "font/ttf"},
      {".woff2", "font/woff2"},
      {".gz", "application/gzip"},
      {".br", "application/octet-stream"},
  };
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && name.find('/', dot) == std::string_view::npos) {
    const std::string extension = lower(name.substr(dot));
    for (const auto& [ext, type] : kTypes)
      if (extension == ext) return type;
  }
  // The build's data files and anything unknown: bytes the browser must not guess at.
  return "application/octet-stream";
}

bool acceptsEncoding(std::string_view acceptEncoding, std::string_view coding) {
  std::optional<bool> named, star;
  while (!acceptEncoding.empty()) {
    const size_t comma = acceptEncoding.find(',');
    std::string_view item = acceptEncoding.substr(0, comma);
    const size_t semi = item.find(';');
    const std::string name = lower(trimmed(item.substr(0, semi)));
    bool wanted = true;
    if (semi != std::string_view::npos) {
      std::string_view param = trimmed(item.substr(semi + 1));
      if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
        // q=0, q=0.0, q=0.000: refused; anything else above zero is taken.
        param.remove_prefix(2);
        wanted = param.find_first_not_of("0.") != std::string_view::npos;
      }
    }
    if (name == coding) named = wanted;
    else if (name == "*") star = wanted;
    if (comma == std::string_view::npos) break;
    acceptEncoding.remove_prefix(comma + 1);
  }
  if (named) return *named;
  return star.value_or(false);
}

std::optional<std::string> webPathOf(std::string_view requestPath) {
  const std::string_view prefix = WebRoot::kPrefix;
  if (requestPath.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string_view raw = requestPath.substr(prefix.size());
  std::string decoded;
  decoded.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '%') {
      if (i + 2 >= raw.size()) return std::nullopt;
      const int high = hexValue(raw[i + 1]);
      const int low = hexValue(raw[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      // An encoded slash would cross a folder the path check never saw.
      if (c == '/') return std::nullopt;
      i += 2;
    }
    if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    decoded += c;
  }
  if (decoded.empty() || decoded.back() == '/') decoded += "index.html";
  size_t start = 0;
  while (start <= decoded.size()) {
    const size_t slash = std::min(decoded.find('/', start), decoded.size());
    const std::string_view segment(decoded.data() + start, slash - start);
    // Empty, ".", ".." and hidden names are never part of the build.
    if (segment.empty() || segment.front() == '.') return std::nullopt;
    start = slash + 1;
  }
  return decoded;
}

bool WebRoot::open(const std::string& dir, std::string& error) {
  char* resolved = ::realpath(dir.c_str(), nullptr);
  if (!resolved) {
    error = "web root " + dir + ": " + std::strerror(errno);
    return false;
  }
  root_ = resolved;
  std::free(resolved);
  struct stat st {};
  if (::stat(root_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(root_.c_str(), R_OK | X_OK) != 0) {
    error = "web root " + dir + ": not a folder that can be read";
    return false;
  }
  if (root_ == "/") {
    error = "web root " + dir + ": the whole file system is not a web root";
    return false;
  }
  return true;
}

void WebRoot::attach(HttpServer& http) {
  if (root_.empty()) return;
  http.route("GET", std::string(kPrefix).substr(0, std::string_view(kPrefix).size() - 1), [](const HttpRequest&) {
    Reply moved{301, ""};
    moved.headers = {{"Location", kPrefix}};
    return moved;
  });
  // A file not yet in memory is read from disk and hashed: that waits on a pool of its own,
  // never on an I/O thread nor behind the players' requests to the store.
  WorkPoolLimits files;
  files.threads = 2;
  files.maxQueued = 512;
  files.maxWait = std::chrono::milliseconds(5000);
  http.routePrefix(
      "GET", kPrefix, [this](const HttpRequest& request) { return serve(request); }, http.addPool("files", files));
}

WebRoot::Found WebRoot::load(const std::string& relative, File& file) {
  // The path was checked already; the open may still follow symlinks, so where the file
  // really is gets checked on the descriptor itself, after the open, where no rename can
  // come in between.
  const std::string path = root_ + "/" + relative;
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.fd < 0) return Found::Missing;
  struct stat st {};
  if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return Found::Missing;
  const std::string real = resolvedPathOf(fd.fd);
  if (real.size() <= root_.size() + 1 || real.compare(0, root_.size(), root_) != 0 || real[root_.size()] != '/') {
    logRefusal("refused " + std::string(kPrefix) + relative.substr(0, 64) + ": outside the web root");
    return Found::Missing;
  }
  if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) return Found::TooLarge;

  {
    std::lock_guard lock(mutex_);
    auto at = cache_.find(real);
    if (at != cache_.end()) {
      Cached& c = at->second;
      if (c.device == st.st_dev && c.inode == st.st_ino && c.size == st.st_size && sameTime(c.modified, st.st_mtim)) {
        lru_.splice(lru_.begin(), lru_, c.lru);
        file = c.file;
        return Found::Yes;
      }
      cachedBytes_ -= static_cast<std::uint64_t>(c.size);
      lru_.erase(c.lru);
      cache_.erase(at);
    }
  }

  auto bytes = std::make_shared<std::string>();
  if (!readWhole(fd.fd, st.st_size, *bytes)) return Found::Missing;
  file.etag = "\"" + tokenHash(*bytes).substr(0, 32) + "\"";
  file.bytes = std::move(bytes);

  std::lock_guard lock(mutex_);
  if (cache_.count(real)) return Found::Yes;  // another request read it meanwhile
  while (!lru_.empty() && cachedBytes_ + static_cast<std::uint64_t>(st.st_size) > kCacheBytes) {
    auto old = cache_.find(lru_.back());
    cachedBytes_ -= static_cast<std::uint64_t>(old->second.size);
    cache_.erase(old);
    lru_.pop_back();
  }
  lru_.push_front(real);
  cache_[real] = Cached{st.st_dev, st.st_ino, st.st_size, st.st_mtim, file, lru_.begin()};
  cachedBytes_ += static_cast<std::uint64_t>(st.st_size);
  return Found::Yes;
}

Reply WebRoot::serve(const HttpRequest& request) {
  const auto relative = webPathOf(request.path);
  if (!relative) {
    logRefusal("refused " + request.path.substr(0, 64) + " from " + request.client + ": not a path in the web root");
    return Reply{400, "bad request.", false};
  }
  File file;
  const Found found = load(*relative, file);
  if (found == Found::TooLarge) {
    logLine("web root: " + relative->substr(0, 64) + " is larger than " + std::to_string(kMaxFileBytes >> 20) +
            " MiB, not served");
    return Reply{500, "try later.", false};
  }
  if (found == Found::Missing) return Reply{404, "not found.", false};

  // The browser's preferred coding first; a variant is only ever a copy of a file that exists.
  std::string coding;
  const std::string_view accepted = request.header("accept-encoding");
  for (const char* candidate : {"br", "gzip"}) {
    if (!acceptsEncoding(accepted, candidate)) continue;
    File variant;
    if (load(*relative + (std::string_view(candidate) == "br" ? ".br" : ".gz"), variant) != Found::Yes) continue;
    file = std::move(variant);
    coding = candidate;
    break;
  }

  Reply reply;
  reply.contentType = contentTypeOf(*relative);
  // The build's names stay the same from one build to the next, so the browser asks again
  // every time and the tag makes that cheap.
  reply.headers = {{"ETag", file.etag},
                   {"Cache-Control", "no-cache"},
                   {"Vary", "Accept-Encoding"},
                   {"X-Content-Type-Options", "nosniff"}};
  if (matchesTag(request.header("if-none-match"), file.etag)) {
    reply.status = 304;
    return reply;
  }
  if (!coding.empty()) reply.headers.emplace_back("Content-Encoding", coding);
  reply.sharedBody = std::move(file.bytes);
  return reply;
}

}  // namespace skarm::server
