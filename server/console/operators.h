// The console's operators: a text file of one line per operator, "NAME ROLE HASH", where
// HASH is libsodium's Argon2id string (salt and costs inside it). The file is the only
// place operators live: there is no built-in account and no default password.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skarm::server::console {

enum class Role { Viewer, Editor };

std::string_view roleName(Role role);
std::optional<Role> parseRole(std::string_view text);

struct Operator {
  std::string name;
  Role role = Role::Viewer;
  std::string hash;
};

// Letters, digits, '.', '_' and '-', 1 to 32 of them: a name that is safe in a log line,
// a cookie and the file's own format.
bool validOperatorName(std::string_view name);

// The operators of the file; nullopt and `error` if it cannot be read or a line is malformed
// (a file the server half understands must not let anyone in on a guess).
std::optional<std::vector<Operator>> loadOperators(const std::string& path, std::string& error);

// Adds the operator or replaces their role and password, writing the file anew (mode 0600,
// by rename, so a reader never sees half of it). False and `error` on failure.
bool putOperator(const std::string& path, const std::string& name, Role role, const std::string& password,
                 std::string& error);

// Argon2id at libsodium's interactive costs; empty if hashing failed (out of memory).
std::string hashPassword(std::string_view password);
// Checks the password against a hash in constant time for its length. For an unknown name
// the caller still spends the same work (verifyNobody), so timing does not tell names apart.
bool verifyPassword(const std::string& hash, std::string_view password);
void verifyNobody(std::string_view password);

// The password rule of "operator add".
bool acceptablePassword(std::string_view password, std::string& why);

}  // namespace skarm::server::console
