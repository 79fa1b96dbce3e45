/*
 * Holds the table of signed-in operators behind one mutex. start draws two secrets, makes room and
 * files the session under the hash of its id; use looks it up by that hash, drops it if it is over
 * and otherwise renews it; end removes it. The plain id leaves through start's `id` and is not
 * kept.
 */
#include "server/console/sessions.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "platform/text/hex.h"
#include "server/tokens.h"

namespace skarm::server::console {

std::string randomSecret() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  return hexBytes(bytes);
}

bool sameSecret(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp needs equal lengths, so they are compared first. Two empty strings do not match,
  // because an empty secret is what randomSecret returns on failure.
  return a.size() == b.size() && !a.empty() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool Sessions::live(const Session& s, int64_t now) const {
  return now - s.signedInAt < kLifetimeSeconds && now - s.lastUsedAt < kIdleSeconds;
}

bool Sessions::start(const std::string& name, Role role, std::string& id, Session& session) {
  id = randomSecret();
  const std::string csrf = randomSecret();
  if (id.empty() || csrf.empty()) return false;
  const int64_t now = clock_.nowSeconds();
  session = Session{name, role, csrf, now, now};
  std::lock_guard lock(mutex_);
  // Sessions that are over go first, so a live one is pushed out only when 1000 live ones remain.
  for (auto it = sessions_.begin(); it != sessions_.end();)
    it = live(it->second, now) ? std::next(it) : sessions_.erase(it);
  if (sessions_.size() >= kMaxSessions) {
    auto oldest = sessions_.begin();
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
      if (it->second.signedInAt < oldest->second.signedInAt) oldest = it;
    sessions_.erase(oldest);
  }
  sessions_[tokenHash(id)] = session;
  return true;
}

std::optional<Session> Sessions::use(const std::string& id) {
  if (id.empty()) return std::nullopt;
  const std::string key = tokenHash(id);
  const int64_t now = clock_.nowSeconds();
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(key);
  if (it == sessions_.end()) return std::nullopt;
  if (!live(it->second, now)) {
    sessions_.erase(it);
    return std::nullopt;
  }
  it->second.lastUsedAt = now;
  // Returned as a copy, so the caller holds nothing of the table once the lock is released.
  return it->second;
}

void Sessions::end(const std::string& id) {
  std::lock_guard lock(mutex_);
  sessions_.erase(tokenHash(id));
}

}  // namespace skarm::server::console
