// Every endpoint's handler in process over a real SQLite file: form bodies as they arrive,
// and event reports and promo codes signed with a real account's token, so the fuzzer gets
// past the checks into the boxes, the shop, names, trophies and promo codes. Whatever comes,
// balances and trophies never go below zero and a name stays within its bounds.
#include "core/event_checksum.h"
#include "core/settings.h"
#include "core/utils_my.h"
#include "fuzz_target.h"
#include "platform/text/utf.h"
#include "server/clock.h"
#include "server/form.h"
#include "server/game_service.h"
#include "server/log.h"
#include "server/report_events.h"
#include "server/sqlite_account_store.h"
#include "server/tokens.h"

using namespace skarm;
using namespace skarm::server;

namespace {

struct World {
  std::unique_ptr<SqliteAccountStore> store;
  ManualClock clock{1'800'000'000};
  Settings settings = Settings::defaults();
  Policy policy = Policy::defaults();
  std::unique_ptr<GameService> service;
  std::vector<std::string> tokens;
  UtilsMy utils{Settings::defaults().keyEncryptStorage};
};

World& world() {
  static World* w = [] {
    setLogQuiet(true);
    auto* made = new World;
    made->policy.accountRequestsPerSecond = 0;  // the budget would refuse nearly everything
    std::string error;
    made->store = SqliteAccountStore::open((skarm::fuzz::scratchDir("endpoints") / "accounts.db").string(), error);
    if (!made->store) skarm::fuzz::broken(error.c_str());
    made->service = std::make_unique<GameService>(*made->store, made->policy, made->settings, made->clock);
    made->service->seedPromos();
    for (int i = 0; i < 3; ++i) {
      const Reply created = made->service->create(Form{{{"anroidID", "fuzz" + std::to_string(i)}}}, "fuzz");
      made->tokens.push_back(created.body);
    }
    return made;
  }();
  return *w;
}

Form signedReport(World& w, const std::string& token, std::u16string_view name, std::u16string_view value) {
  return Form{{{"Token", token},
               {"event", toUtf8(w.utils.Cipher(name))},
               {"value", toUtf8(w.utils.Cipher(value))},
               {"checksum", toUtf8(w.utils.Cipher(
                                eventChecksumText(fromUtf8(token), name, value, w.settings.EventChecksumFactor)))}}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  World& w = world();
  const uint8_t selector = data[0];
  w.clock.advance(int64_t{data[1]} * 600);  // up to two days a step: the box timers and the shop's days turn
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::string& token = w.tokens[(selector / 16) % w.tokens.size()];
  const std::string client = "10.0.0." + std::to_string(selector % 7);
  Reply reply;
  const size_t split = rest.find('\0');
  const std::string first(rest.substr(0, split));
  const std::string second(split == std::string_view::npos ? std::string_view() : rest.substr(split + 1));
  switch (selector % 10) {
    case 0:
    case 1:
    case 2:
    case 3: {
      auto form = parseForm(rest);
      if (!form) return 0;
      if (selector % 10 == 0) reply = w.service->create(*form, client);
      if (selector % 10 == 1) reply = w.service->login(*form, client);
      if (selector % 10 == 2) reply = w.service->event(*form, client);
      if (selector % 10 == 3) reply = w.service->promo(*form, client);
      break;
    }
    case 4: reply = w.service->slotName(1 + (selector / 16) % 3); break;
    case 5: reply = w.service->slotCost(1 + (selector / 16) % 3); break;
    case 6:
    case 7: reply = w.service->event(signedReport(w, token, fromUtf8(first), fromUtf8(second)), client); break;
    case 8: reply = w.service->promo(Form{{{"promo", first}, {"token", token}}}, client); break;
    default: reply = w.service->login(Form{{{"createdVersion", first}, {"Token", token}}}, client); break;
  }
  SKARM_FUZZ_CHECK(reply.status == 200 || reply.status == 400 || reply.status == 503);
  SKARM_FUZZ_CHECK(isUtf8(reply.body));
  for (const auto& t : w.tokens) {
    auto id = w.store->findIdByTokenHash(tokenHash(t));
    SKARM_FUZZ_CHECK(id.found());
    auto a = w.store->loadAccount(*id);
    SKARM_FUZZ_CHECK(a.has_value());
    SKARM_FUZZ_CHECK(a->coins >= 0 && a->gems >= 0 && a->trophies >= 0);
    SKARM_FUZZ_CHECK(!a->name.empty() && a->name.size() <= kMaxNameUnits);
    SKARM_FUZZ_CHECK(a->name == u"null" || unfitNameText(a->name) == nullptr);
  }
  return 0;
}
