// Signed-in operators of this process. A session is a random id the browser holds in an
// HttpOnly cookie, with a CSRF token that every change must send back in a header; it ends
// 8 hours after sign-in, or after 30 minutes without a request, whichever comes first.
// Sessions live in memory: a restart signs everyone out, which is the safe direction.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/clock.h"
#include "server/console/operators.h"

namespace skarm::server::console {

struct Session {
  std::string name;
  Role role = Role::Viewer;
  std::string csrf;
  int64_t signedInAt = 0;
  int64_t lastUsedAt = 0;
};

class Sessions {
 public:
  static constexpr int64_t kLifetimeSeconds = int64_t{8} * 3600;
  static constexpr int64_t kIdleSeconds = int64_t{30} * 60;
  // Past this many, the oldest session of the table goes: a script that signs in in a loop
  // cannot fill memory.
  static constexpr size_t kMaxSessions = 1000;

  explicit Sessions(const Clock& clock) : clock_(clock) {}

  // A new session; `id` and the session's `csrf` are fresh secrets. False if the secure
  // random source failed.
  bool start(const std::string& name, Role role, std::string& id, Session& session);
  // The live session of that id, its idle time renewed; nullopt if unknown or expired.
  std::optional<Session> use(const std::string& id);
  void end(const std::string& id);

 private:
  bool live(const Session& s, int64_t now) const;
  const Clock& clock_;
  std::mutex mutex_;
  // Keyed by the hash of the id, so that not even a memory dump shows a usable cookie.
  std::unordered_map<std::string, Session> sessions_;
};

// 32 random bytes as 64 hex digits; empty if the secure source failed.
std::string randomSecret();

// Compares two secrets in time that does not depend on where they differ.
bool sameSecret(std::string_view a, std::string_view b);

}  // namespace skarm::server::console
