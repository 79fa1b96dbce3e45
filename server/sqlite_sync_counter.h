// Counts the fsyncs SQLite asks for: the figure that says whether changes really reach the
// disk, and how many requests share one flush. A thin layer over the default file system
// layer, registered once under its own name.
#pragma once

#include <cstdint>

namespace skarm::server {

// The name of the counting layer for sqlite3_open_v2; registers it on first use.
const char* countingSqliteVfs();

// fsyncs (xSync calls) through the counting layer since the process started.
uint64_t sqliteSyncCount();

}  // namespace skarm::server
