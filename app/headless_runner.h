// The game without a window: fixed ticks as fast as the machine allows, driven by a script.
#pragma once

#include <optional>

namespace skarm {

class FirstMenuFrameReport;
class Game;
class ScriptRunner;

// Ticks until the script ends, `maxFrames` ticks have run, or the process is asked to stop
// (SIGINT, SIGTERM); with neither a script nor a frame count it runs until stopped.
// Returns the exit code: 0, or 1 when a script command failed (its message on stderr).
// `firstMenuFrame`, if given, hears every tick.
int runHeadless(Game& game, ScriptRunner* script, std::optional<long> maxFrames,
                FirstMenuFrameReport* firstMenuFrame = nullptr);

// True once SIGINT or SIGTERM arrived (after installStopSignals).
void installStopSignals();
bool stopRequested();

}  // namespace skarm
