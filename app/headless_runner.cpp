#include "app/headless_runner.h"

#include <csignal>
#include <cstdio>

#include "app/first_menu_frame.h"
#include "app/game.h"
#include "app/script_runner.h"

namespace skarm {

namespace {
volatile std::sig_atomic_t stopSignal = 0;
void onStopSignal(int) { stopSignal = 1; }
}  // namespace

void installStopSignals() {
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
}

bool stopRequested() { return stopSignal != 0; }

int runHeadless(Game& game, ScriptRunner* script, std::optional<long> maxFrames, FirstMenuFrameReport* firstMenuFrame) {
  Engine& engine = game.engine();
  int exitCode = 0;
  for (long frame = 0; !stopRequested(); ++frame) {
    if (maxFrames && frame >= *maxFrames) break;
    if (script) {
      const ScriptRunner::Status status = script->beforeTick(engine);
      if (status == ScriptRunner::Status::Finished) break;
      if (status == ScriptRunner::Status::Failed) {
        std::fprintf(stderr, "script failed: %s\n", script->error().c_str());
        exitCode = 1;
        break;
      }
    }
    // A frame of the window build lasts 1/60 s, so a request in flight gets about that long
    // per frame here too; frame counts in scripts then mean the same for network waits.
    if (game.http().inFlight() > 0) game.http().waitForActivity(Engine::kTickSeconds);
    if (firstMenuFrame) firstMenuFrame->beforeTick(engine);
    engine.step();
    if (firstMenuFrame) firstMenuFrame->afterFrame();
  }
  game.shutdown();
  return exitCode;
}

}  // namespace skarm
