// The command line of `skarm`:
//   skarm [--headless] [--settings FILE] [--server URL] [--data DIR] [--seed N]
//         [--frames N] [--script FILE] [--screenshot FILE] [--report-saves]
//         [--report-first-menu-frame]
//   skarm store dump [--data DIR] [--settings FILE] [--raw]
//   skarm store set [--data DIR] [--settings FILE] KEY VALUE
//   skarm replay [--headless] [--speed 1|2|4] FILE
//   skarm verify FILE
#pragma once

#include <optional>
#include <string>

#include "app/game.h"

namespace skarm {

struct CommandLine {
  enum class Mode { Play, StoreDump, StoreSet, Replay, Verify } mode = Mode::Play;
  GameSetup setup;
  bool headless = false;
  std::optional<long> frames;
  std::string scriptFile;
  std::string screenshotFile;
  bool reportFirstMenuFrame = false;
  bool raw = false;
  std::string key, value;
  std::string replayFile;
  int replaySpeed = 1;
};

// Fills `out`. Returns nullopt to go on, or the exit code to leave with at once (after
// --help, or a bad command line whose message has been printed).
std::optional<int> parseCommandLine(int argc, const char* const* argv, CommandLine& out);

}  // namespace skarm
