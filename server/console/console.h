// The operator's console on the admin address: pages under /console/ and a JSON API under
// /console/api/, behind a sign-in with sessions, CSRF tokens and roles (see server/README.md).
// Everything it reads or changes goes through the account store, so a change made on one
// server process holds on all of them; each change is recorded in the audit trail.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/account_store.h"
#include "server/clock.h"
#include "server/console/sessions.h"
#include "server/http_server.h"
#include "server/metrics.h"
#include "server/policy.h"
#include "server/rate_limiter.h"

namespace skarm::server::console {

class Console {
 public:
  // `operatorsFile` empty: the console only says how to make one.
  Console(AccountStore& store, const Policy& policy, const Clock& clock, const Metrics& metrics,
          std::string operatorsFile);

  // The names only an account marked as a developer's may take (the settings' DeveloperNames).
  void setDeveloperNames(std::vector<std::u16string> names) { developerNames_ = std::move(names); }

  // Routes every path under /console on the admin server.
  void attach(HttpServer& admin);
  Reply answer(const HttpRequest& request);

 private:
  struct Call;
  Reply setupPage() const;
  Reply staticPage(const std::string& path) const;
  Reply signIn(const HttpRequest& request);
  Reply api(const HttpRequest& request, const std::string& path);
  Reply sessionCall(Call& call, const std::string& id);
  Reply players(Call& call, const std::string& rest);
  Reply searchPlayers(Call& call);
  Reply showPlayer(Call& call, int32_t id);
  Reply exportPlayer(Call& call, int32_t id);
  Reply changePlayer(Call& call, int32_t id, const std::string& what);
  Reply deletePlayer(Call& call, int32_t id);
  Reply promos(Call& call, const std::string& rest);
  Reply shop(Call& call);
  Reply audit(Call& call);
  bool record(Call& call, const std::string& action, const std::string& target, const std::string& before,
              const std::string& after);

  AccountStore& store_;
  Policy policy_;
  const Clock& clock_;
  const Metrics& metrics_;
  std::string operatorsFile_;
  Sessions sessions_;
  RateLimiter signInsPerAddress_;
  RateLimiter signInsPerName_;
  std::vector<std::u16string> developerNames_;
};

}  // namespace skarm::server::console
