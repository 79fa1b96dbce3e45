#include "server/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace skarm::server {

namespace {
std::mutex gLogMutex;
std::atomic<bool> gQuiet{false};
}  // namespace

void setLogQuiet(bool quiet) { gQuiet = quiet; }

void logLine(std::string_view text) {
  if (gQuiet) return;
  std::string line = "skarm-server: ";
  // Outside text can end up in a log line (an event name, a promo code); control
  // characters would let it forge further lines.
  for (char c : text) line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  line += '\n';
  std::lock_guard lock(gLogMutex);
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace skarm::server
