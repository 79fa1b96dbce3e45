#include "server/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/name_rule.h"
#include "server/refusal_log.h"

namespace skarm::server {

namespace {
std::mutex gLogMutex;
std::atomic<bool> gQuiet{false};
std::function<void(std::string_view)> gSink;  // guarded by gLogMutex
std::atomic<bool> gHasSink{false};

// Unicode's separators (category Z) but the plain space.
bool isSeparator(char32_t c) {
  return c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The length of the well-formed UTF-8 sequence at `s` and its code point; 0 when there is none.
size_t decodeUtf8(std::string_view s, char32_t& cp) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || n > s.size()) return 0;
  cp = n == 1 ? lead : lead & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Outside text ends up in log lines (an event name, a promo code, a database's message).
// Controls and separators would let it forge further lines, format characters reorder or
// hide part of one: every character a name may not hold, and every separator but the
// space, is written as an escape, as are bytes that are not UTF-8 and the backslash itself.
void appendEscaped(std::string& line, std::string_view text) {
  char escape[12];
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const size_t n = decodeUtf8(text.substr(i), cp);
    if (n == 0) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[i]));
      line += escape;
      ++i;
      continue;
    }
    if (!nameCharacterAllowed(cp) || isSeparator(cp)) {
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(cp));
      line += escape;
    } else if (cp == '\\') {
      line += "\\\\";
    } else {
      line.append(text.substr(i, n));
    }
    i += n;
  }
}

RefusalLog& refusals() {
  static RefusalLog log(RefusalLog::Limits{}, [](std::string_view line) { logLine(line); });
  return log;
}
}  // namespace

void setLogQuiet(bool quiet) { gQuiet = quiet; }

void setLogSink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(gLogMutex);
  gSink = std::move(sink);
  gHasSink = static_cast<bool>(gSink);
}

namespace {

// The per-request lines waiting to be written, oldest first; taken only under gLogMutex, so
// that batches and single lines reach stderr in the order they were made.
std::mutex gBatchMutex;
std::string gBatch;                            // guarded by gBatchMutex
std::chrono::steady_clock::time_point gSince;  // when the oldest line in gBatch was added
constexpr size_t kBatchBytes = 16 << 10;
constexpr auto kBatchDelay = std::chrono::milliseconds(50);

// With gLogMutex held.
void writeBatchLocked() {
  std::string batch;
  {
    std::lock_guard lock(gBatchMutex);
    batch.swap(gBatch);
  }
  if (batch.empty()) return;
  std::fwrite(batch.data(), 1, batch.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void logLine(std::string_view text) {
  if (gQuiet && !gHasSink) return;
  std::string line = "skarm-server: ";
  appendEscaped(line, text);
  std::lock_guard lock(gLogMutex);
  if (gSink) gSink(line);
  if (gQuiet) return;
  writeBatchLocked();
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void logRequestLine(std::string_view text) {
  // Tests that read the lines through a sink read them at once.
  if (gHasSink) return logLine(text);
  if (gQuiet) return;
  std::string line = "skarm-server: ";
  appendEscaped(line, text);
  line += '\n';
  const auto now = std::chrono::steady_clock::now();
  bool due = false;
  {
    std::lock_guard lock(gBatchMutex);
    if (gBatch.empty()) gSince = now;
    gBatch += line;
    due = gBatch.size() >= kBatchBytes || now - gSince >= kBatchDelay;
  }
  if (!due) return;
  std::lock_guard lock(gLogMutex);
  writeBatchLocked();
}

void flushLog() {
  std::lock_guard lock(gLogMutex);
  writeBatchLocked();
}

void logRefusal(std::string_view line) { refusals().refuse(line, std::chrono::steady_clock::now()); }

void flushRefusals(bool force) { refusals().flush(std::chrono::steady_clock::now(), force); }

}  // namespace skarm::server
