#include "server/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "server/refusal_log.h"

namespace skarm::server {

namespace {
std::mutex gLogMutex;
std::atomic<bool> gQuiet{false};
std::function<void(std::string_view)> gSink;  // guarded by gLogMutex
std::atomic<bool> gHasSink{false};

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

void logLine(std::string_view text) {
  if (gQuiet && !gHasSink) return;
  std::string line = "skarm-server: ";
  // Outside text can end up in a log line (an event name, a promo code); control
  // characters would let it forge further lines.
  for (char c : text) line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  std::lock_guard lock(gLogMutex);
  if (gSink) gSink(line);
  if (gQuiet) return;
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void logRefusal(std::string_view line) { refusals().refuse(line, std::chrono::steady_clock::now()); }

void flushRefusals(bool force) { refusals().flush(std::chrono::steady_clock::now(), force); }

}  // namespace skarm::server
