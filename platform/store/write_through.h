// Where a committed save is kept. On a desktop (and a phone) the commit itself has reached
// the disk (synchronous=FULL). In a browser the store's folder lives in the page's memory and
// is kept only once it has been written through to the browser's IndexedDB, which answers
// later, between frames.
#pragma once

#include <functional>
#include <string>

namespace skarm {

// `done` runs once what has been committed to files under `path` is kept, or could not be
// (ok false, `why` says why; `full` when the storage is out of room). On a desktop it runs at
// once, inside the call.
using WriteThroughDone = std::function<void(bool ok, const std::string& why, bool full)>;
void writeThrough(const std::string& path, const WriteThroughDone& done);

}  // namespace skarm
