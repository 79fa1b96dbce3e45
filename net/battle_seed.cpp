#include "net/battle_seed.h"

#include "core/protocol.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "net/event_report.h"
#include "platform/engine/engine.h"
#include "platform/http/form_fields.h"
#include "platform/http/http_client.h"
#include "platform/http/http_system.h"
#include "platform/store/store_system.h"

namespace skarm {

namespace {

// A seed is given for this long; one held nearly as long is asked for again rather than
// spent on a battle the server would no longer credit.
constexpr auto kFreshFor = std::chrono::seconds(protocol::BattleSeedSeconds - 60);

std::optional<uint64_t> hexWord(std::u16string_view digits) {
  uint64_t v = 0;
  for (char16_t c : digits) {
    int d = -1;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
    if (d < 0) return std::nullopt;
    v = v << 4 | static_cast<uint64_t>(d);
  }
  return v;
}

}  // namespace

std::optional<std::array<uint64_t, 2>> readBattleSeed(std::u16string_view reply) {
  if (reply.size() != 32) return std::nullopt;
  const auto a = hexWord(reply.substr(0, 16));
  const auto b = hexWord(reply.substr(16));
  if (!a || !b || (*a == 0 && *b == 0)) return std::nullopt;
  return std::array<uint64_t, 2>{*a, *b};
}

void BattleSeeds::collect() {
  if (!pending_ || !pending_->done()) return;
  lastAskFailed_ = pending_->failed();
  if (auto seed = readBattleSeed(pending_->text())) {
    held_ = seed;
    heldSince_ = std::chrono::steady_clock::now();
  }
  pending_.reset();
}

void BattleSeeds::askAhead(Engine& engine) {
  collect();
  if (pending_) return;
  if (held_ && std::chrono::steady_clock::now() - heldSince_ < kFreshFor) return;
  held_.reset();
  // Before the first start has its account there is nobody to give a seed to.
  const std::u16string token = StoredPrefs(prefStore(engine)).getString(keys::Token);
  if (token.empty()) return;
  FormFields form;
  form.add(protocol::FieldToken, token);
  pending_ = httpClient(engine).post(serverUrl(protocol::BattleSeedPath), form);
}

std::optional<std::array<uint64_t, 2>> BattleSeeds::take() {
  collect();
  if (held_ && std::chrono::steady_clock::now() - heldSince_ >= kFreshFor) held_.reset();
  auto seed = held_;
  held_.reset();
  return seed;
}

}  // namespace skarm
