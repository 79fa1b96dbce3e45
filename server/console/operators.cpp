/*
 * Keeps the operators as lines of a text file and their passwords as Argon2id strings. A change
 * reads the whole file into a vector, alters or appends one entry and writes the whole file anew
 * through a temporary one, so there is no state in memory between calls beyond the lock,
 * libsodium's start-up result and one dummy hash. Hashing and verifying both pass through
 * sodiumReady first and fail closed: no hash, or no match, if the library cannot start.
 */
#include "server/console/operators.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

namespace skarm::server::console {

namespace {

// sodium_init returns 0 the first time, 1 if it was already done and -1 on failure, hence >= 0.
// The static runs it once, even with several threads calling.
bool sodiumReady() {
  static const bool kReady = sodium_init() >= 0;
  return kReady;
}

// Writes the operators to a temporary file beside `path`, then renames it over `path`.
bool writeOperators(const std::string& path, const std::vector<Operator>& operators, std::string& error) {
  const std::string temporary = path + ".new";
  // fopen asks for mode 0666, and the mask 077 cuts a newly created file to 0600. The mask belongs
  // to the whole process, so it is put back right after the open.
  const mode_t previous = umask(077);
  std::FILE* file = std::fopen(temporary.c_str(), "w");
  umask(previous);
  if (!file) {
    error = "cannot write " + temporary;
    return false;
  }
  bool ok = std::fputs("# skarm-server console operators: NAME ROLE ARGON2ID-HASH (skarm-server operator add)\n",
                       file) >= 0;
  for (const auto& o : operators) {
    const std::string line = o.name + " " + std::string(roleName(o.role)) + " " + o.hash + "\n";
    ok = ok && std::fputs(line.c_str(), file) >= 0;
  }
  // `ok` stands on the right in these three lines so that each call runs even after an earlier
  // failure; fclose in particular must still release the file. The fsync comes before the rename,
  // so that the new name does not point at data not yet on disk.
  ok = std::fflush(file) == 0 && ok;
  ok = fsync(fileno(file)) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

std::string_view roleName(Role role) { return role == Role::Editor ? "editor" : "viewer"; }

std::optional<Role> parseRole(std::string_view text) {
  if (text == "viewer") return Role::Viewer;
  if (text == "editor") return Role::Editor;
  return std::nullopt;
}

bool validOperatorName(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::vector<Operator>> loadOperators(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the operators file " + path;
    return std::nullopt;
  }
  std::vector<Operator> operators;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, role, hash, extra;
    fields >> name >> role >> hash;
    auto parsed = parseRole(role);
    // A short line leaves `role` or `hash` empty and fails here; a fourth word fails through
    // `extra`. Of the hash only its prefix is checked.
    if (!validOperatorName(name) || !parsed || hash.rfind("$argon2id$", 0) != 0 || (fields >> extra)) {
      error = path + " line " + std::to_string(number) + ": expected NAME viewer|editor ARGON2ID-HASH";
      return std::nullopt;
    }
    operators.push_back({name, *parsed, hash});
  }
  return operators;
}

bool putOperator(const std::string& path, const std::string& name, Role role, const std::string& password,
                 std::string& error) {
  // Two "operator add" at once in one process would lose one; across processes the rename
  // keeps the file whole, and the last writer wins.
  static std::mutex writing;
  std::lock_guard lock(writing);
  if (!validOperatorName(name)) {
    error = "an operator name has 1 to 32 letters, digits, '.', '_' or '-'";
    return false;
  }
  std::vector<Operator> operators;
  struct stat info {};
  // With no file yet the list starts empty. A file that is there but does not load stops the
  // change, as rewriting it from a partial list would drop operators.
  if (stat(path.c_str(), &info) == 0) {
    auto loaded = loadOperators(path, error);
    if (!loaded) return false;
    operators = std::move(*loaded);
  }
  const std::string hash = hashPassword(password);
  if (hash.empty()) {
    error = "cannot hash the password (out of memory?)";
    return false;
  }
  bool replaced = false;
  // No break after a match: loadOperators lets a name stand on two lines, and both must get the
  // new role and hash, or the old password would live on in one.
  for (auto& o : operators)
    if (o.name == name) {
      o.role = role;
      o.hash = hash;
      replaced = true;
    }
  if (!replaced) operators.push_back({name, role, hash});
  return writeOperators(path, operators, error);
}

std::string hashPassword(std::string_view password) {
  if (!sodiumReady()) return {};
  char out[crypto_pwhash_STRBYTES];
  // The salt is drawn inside this call, so the same password gives a different string each time
  // and hashes must be compared with verifyPassword, not with ==.
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return {};
  return out;
}

bool verifyPassword(const std::string& hash, std::string_view password) {
  if (!sodiumReady()) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void verifyNobody(std::string_view password) {
  // Hashed once, at the same costs as an operator's own password, so that checking against it
  // takes the same work.
  static const std::string kDummy = hashPassword("no operator has this password");
  if (!kDummy.empty()) verifyPassword(kDummy, password);
}

bool acceptablePassword(std::string_view password, std::string& why) {
  if (password.size() < 10) {
    why = "a password needs at least 10 characters";
    return false;
  }
  if (password.size() > 256) {
    why = "a password has at most 256 characters";
    return false;
  }
  return true;
}

}  // namespace skarm::server::console
