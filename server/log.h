// One line per refused or notable request, to stderr. Callers never pass a token here:
// accounts are named by their numeric ID.
#pragma once

#include <functional>
#include <string_view>

namespace skarm::server {

void logLine(std::string_view text);
// The line of one answered request. Thousands come every second, so they are written in
// batches: at most 50 ms late under load (at once when requests are rare), the rest by
// flushLog, which the server calls every second and at its stop. A line by logLine writes
// those before it first, so the order of the log holds.
void logRequestLine(std::string_view text);
void flushLog();
void setLogQuiet(bool quiet);  // benchmarks switch the per-request lines off

// A refused request or connection, or a database error (an outage repeats the same errors
// for every request): rate-bounded and summed up per line and interval (see refusal_log.h). flushRefusals writes the
// summary of an interval that is over, or with `force` the one under way (at a stop).
void logRefusal(std::string_view line);
void flushRefusals(bool force);

// Tests read the log through this: every line goes to the sink, quiet or not. Empty: stderr only.
void setLogSink(std::function<void(std::string_view)> sink);

}  // namespace skarm::server
