// The audit trail: one entry per change an operator makes, from the console or from the
// command line, kept in the account database so that every process sees the same trail.
// Every change an operator can make passes recordAudit after it is done.
#pragma once

#include <string>

#include "server/account_store.h"

namespace skarm::server::console {

// `who`: the operator ("console:NAME", "command line:USER"); `action`: what was done ("ban",
// "balances", ...); `target`: what it was done to ("player 12", "promo WINTER");
// `before`/`after`: JSON texts of what changed. False if the store did not take it.
bool recordAudit(AccountStore& store, int64_t now, const std::string& who, const std::string& action,
                 const std::string& target, const std::string& before, const std::string& after);

// Who the command line is: "command line:" and the login name of the user running it.
std::string commandLineOperator();

}  // namespace skarm::server::console
