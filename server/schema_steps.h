// The account schema's steps, which both stores take in the same order, each in its own SQL:
// step i brings a database from version i to version i + 1. A store reports a failed step
// with its text here.
#pragma once

#include <array>

namespace skarm::server {

inline constexpr int kAccountSchemaVersion = 6;

inline constexpr std::array<const char*, kAccountSchemaVersion> kSchemaStepFailures = {
    "cannot create the schema",
    "cannot add the developer mark",
    "cannot add the console's tables",
    "cannot add the recent events",
    "cannot add the verified battles' tables",
    "cannot index the verified battles' tables",
};

}  // namespace skarm::server
