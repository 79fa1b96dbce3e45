// "skarm-server operator add NAME --role viewer|editor --operators FILE [--password-stdin]".
#pragma once

#include <istream>
#include <ostream>
#include <string>

namespace skarm::server::console {

// Reads the password (from the terminal without echo, asked twice; or with `passwordStdin`
// one line of `in`), hashes it and writes the operator into the file. Returns the exit code.
int operatorAdd(const std::string& name, const std::string& role, const std::string& file, bool passwordStdin,
                std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace skarm::server::console
