#include "server/console/audit.h"

#include <pwd.h>
#include <unistd.h>

#include "server/console/operators.h"
#include "server/log.h"

namespace skarm::server::console {

bool recordAudit(AccountStore& store, int64_t now, const std::string& who, const std::string& action,
                 const std::string& target, const std::string& before, const std::string& after) {
  AuditEntry entry;
  entry.at = now;
  entry.who = who;
  entry.action = action;
  entry.target = target;
  entry.before = before;
  entry.after = after;
  if (store.appendAudit(entry)) return true;
  // The change itself is made; the operator must learn that its record is missing.
  logLine("audit: could not record " + action + " of " + target + " by " + who);
  return false;
}

std::string commandLineOperator() {
  // The password database rather than $USER, which anyone sets as they like; still only a
  // name for the trail, since whoever runs the command line can open the database anyway.
  std::string name;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name) name = entry->pw_name;
  if (!validOperatorName(name)) name = "uid" + std::to_string(getuid());
  return "command line:" + name;
}

}  // namespace skarm::server::console
