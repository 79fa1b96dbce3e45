// The store's folder is an IDBFS mount (browser_store.js mounts it and fills it from
// IndexedDB before the game starts). A write-through copies every changed file of the mount
// into IndexedDB; one runs at a time, and saves made meanwhile share the next one.
#include <emscripten.h>

#include <map>
#include <utility>
#include <vector>

#include "platform/store/write_through.h"

namespace skarm {

namespace {

struct Syncs {
  bool running = false;
  std::vector<WriteThroughDone> inRun;    // kept once the running sync ends well
  std::vector<WriteThroughDone> waiting;  // committed after it started: need the next one
};

Syncs& syncs() {
  static Syncs s;
  return s;
}

// clang-format off
EM_JS(void, skarm_start_write_through, (), {
  FS.syncfs(false, function(err) {
    var why = err ? String(err.message || err.name || err.errno || err) : "";
    var full = !!err && /quota/i.test(why + " " + (err.name || ""));
    ccall("skarmWriteThroughDone", null, ["number", "string", "number"], [err ? 0 : 1, why, full ? 1 : 0]);
  });
});
// clang-format on

void startNext() {
  Syncs& s = syncs();
  if (s.running || s.waiting.empty()) return;
  s.running = true;
  s.inRun = std::move(s.waiting);
  s.waiting.clear();
  skarm_start_write_through();
}

}  // namespace

void writeThrough(const std::string&, const WriteThroughDone& done) {
  syncs().waiting.push_back(done);
  startNext();
}

}  // namespace skarm

extern "C" EMSCRIPTEN_KEEPALIVE void skarmWriteThroughDone(int ok, const char* why, int full) {
  using namespace skarm;
  Syncs& s = syncs();
  std::vector<WriteThroughDone> finished = std::move(s.inRun);
  s.inRun.clear();
  s.running = false;
  const std::string reason = ok ? "" : "the browser did not keep the save (IndexedDB): " + std::string(why ? why : "");
  for (auto& done : finished) done(ok != 0, reason, full != 0);
  startNext();
}
