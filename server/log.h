// One line per refused or notable request, to stderr. Callers never pass a token here:
// accounts are named by their numeric ID.
#pragma once

#include <string_view>

namespace skarm::server {

void logLine(std::string_view text);
void setLogQuiet(bool quiet);  // benchmarks switch the per-request lines off

}  // namespace skarm::server
