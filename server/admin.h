// The operator's commands on the account database; safe while the server runs.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "server/account_store.h"

namespace skarm::server {

// The account as JSON: the Account record's members in order, then the server's own
// bookkeeping. No token (the database holds only its hash anyway).
std::string adminAccountJson(const StoredAccount& account);

// Records a change made by the command line in the audit trail (the console's page shows
// it); a failure to record is said on `err`. Every admin command that changes something
// calls this once it is done.
void auditCommandLine(AccountStore& store, const std::string& action, const std::string& target,
                      const std::string& before, const std::string& after, std::ostream& err);

// Each returns the process exit code and writes its message to `out` or `err`.
int adminBan(AccountStore& store, const std::string& id, bool banned, std::ostream& out, std::ostream& err);
int adminShow(AccountStore& store, const std::string& id, std::ostream& out, std::ostream& err);
// `amounts`: "coins N", "gems N" or both, in either order; each N from 1 to a billion. Both
// are added in one change of the account, which is also written to the log.
int adminGrant(AccountStore& store, const std::string& id, const std::vector<std::string>& amounts, std::ostream& out,
               std::ostream& err);
// Marks the account as a developer's ("on"), who may take a developer name, or not ("off").
int adminDeveloper(AccountStore& store, const std::string& id, const std::string& onOff, std::ostream& out,
                   std::ostream& err);
int adminPromoAdd(AccountStore& store, const std::string& code, const std::string& coins, const std::string& uses,
                  const std::string& expires, std::ostream& out, std::ostream& err);

}  // namespace skarm::server
