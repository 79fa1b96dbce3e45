/*
 * Turns one command line into one stored operator: role and name are checked before a password is
 * asked for, the password comes from a pipe or twice from the terminal, and an accepted one goes
 * to putOperator, which hashes it and writes the file. Refused input exits with 2, a failure
 * inside putOperator with 1, success with 0. Prompts and errors go to `err`, which leaves `out`
 * with the confirmation alone.
 */
#include "server/console/operator_command.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "server/console/operators.h"

namespace skarm::server::console {

namespace {

// One line from the terminal with its echo off; the echo comes back whatever happens.
bool readHidden(const std::string& prompt, std::string& line, std::ostream& err) {
  err << prompt << std::flush;
  termios saved{};
  const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH drops what was typed but not yet read, so keys hit before the prompt do not become
    // part of the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  const bool ok = static_cast<bool>(std::getline(std::cin, line));
  if (terminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  err << "\n";
  return ok;
}

}  // namespace

int operatorAdd(const std::string& name, const std::string& roleText, const std::string& file, bool passwordStdin,
                std::istream& in, std::ostream& out, std::ostream& err) {
  auto role = parseRole(roleText);
  if (!role) {
    err << "skarm-server operator: --role is viewer or editor, not \"" << roleText << "\"\n";
    return 2;
  }
  if (!validOperatorName(name)) {
    err << "skarm-server operator: a name has 1 to 32 letters, digits, '.', '_' or '-'\n";
    return 2;
  }
  std::string password;
  if (passwordStdin) {
    if (!std::getline(in, password)) {
      err << "skarm-server operator: no password on standard input\n";
      return 2;
    }
    // A line piped with CRLF ends still carries its '\r' after getline; left in, it would be
    // hashed as part of the password.
    if (!password.empty() && password.back() == '\r') password.pop_back();
  } else {
    if (!isatty(STDIN_FILENO)) {
      err << "skarm-server operator: standard input is not a terminal; use --password-stdin to pipe a password\n";
      return 2;
    }
    std::string again;
    // The || stops at the first end of input, so the second prompt is not shown then.
    if (!readHidden("password for " + name + ": ", password, err) || !readHidden("the same again: ", again, err)) {
      err << "skarm-server operator: no password given\n";
      return 2;
    }
    if (password != again) {
      err << "skarm-server operator: the two passwords differ; nothing written\n";
      return 2;
    }
  }
  std::string why;
  if (!acceptablePassword(password, why)) {
    err << "skarm-server operator: " << why << "; nothing written\n";
    return 2;
  }
  std::string error;
  if (!putOperator(file, name, *role, password, error)) {
    err << "skarm-server operator: " << error << "\n";
    return 1;
  }
  out << "operator " << name << " (" << roleName(*role) << ") written to " << file << "\n";
  return 0;
}

}  // namespace skarm::server::console
