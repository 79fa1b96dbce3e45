#include "server/store_open.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "server/postgres_account_store.h"
#include "server/sqlite_account_store.h"

namespace skarm::server {

int storeThreadsFor(int configured, const std::string& location) {
  if (configured > 0) return configured;
  return isDatabaseUrl(location) ? kPostgresStoreThreads : kSqliteStoreThreads;
}

bool isDatabaseUrl(const std::string& location) {
  return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::unique_ptr<AccountStore> openAccountStore(const std::string& location, int connections, std::string& error) {
  if (isDatabaseUrl(location)) {
    auto store = PostgresAccountStore::open(location, connections, error);
    if (!store) error = "database " + shownLocation(location) + ": " + withoutPasswords(error, location);
    return store;
  }
  // The play command points --db into a data folder that may not exist yet.
  const auto folder = std::filesystem::path(location).parent_path();
  std::error_code ec;
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "cannot open database " + location + ": cannot create its folder: " + ec.message();
    return nullptr;
  }
  return SqliteAccountStore::open(location, error);
}

namespace {

std::string percentDecoded(std::string_view text) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Where the URL's passwords stand, as [begin, end) of the text: the one of the user part
// (scheme://user:password@host/...) and the value of every password= parameter, whose name
// the database library also reads percent-encoded.
std::vector<std::pair<size_t, size_t>> passwordSpans(const std::string& url) {
  std::vector<std::pair<size_t, size_t>> spans;
  if (!isDatabaseUrl(url)) return spans;
  const size_t start = url.find("://") + 3;
  const size_t query = url.find('?', start);
  const size_t authorityEnd = std::min(url.find('/', start), query);
  const size_t at = url.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd - 1);
  if (at != std::string::npos && at >= start) {
    const size_t colon = url.find(':', start);
    if (colon != std::string::npos && colon < at) spans.emplace_back(colon + 1, at);
  }
  if (query == std::string::npos) return spans;
  size_t param = query + 1;
  while (param <= url.size()) {
    size_t end = url.find('&', param);
    if (end == std::string::npos) end = url.size();
    const size_t equals = url.find('=', param);
    if (equals != std::string::npos && equals < end &&
        percentDecoded(std::string_view(url).substr(param, equals - param)) == "password")
      spans.emplace_back(equals + 1, end);
    param = end + 1;
  }
  return spans;
}

}  // namespace

std::string shownLocation(const std::string& location) {
  std::string shown = location;
  auto spans = passwordSpans(location);
  // From the last, so the earlier positions still hold.
  for (auto it = spans.rbegin(); it != spans.rend(); ++it) shown.replace(it->first, it->second - it->first, "***");
  return shown;
}

std::string withoutPasswords(std::string text, const std::string& location) {
  for (auto [begin, end] : passwordSpans(location)) {
    const std::string raw = location.substr(begin, end - begin);
    for (const std::string& secret : {raw, percentDecoded(raw)}) {
      if (secret.empty()) continue;
      for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
        text.replace(at, secret.size(), "***");
    }
  }
  return text;
}

}  // namespace skarm::server
