/*
 * Binds every option to a field of `out`, so the parse itself fills the settings, then picks the
 * mode from the subcommand that was used. Subcommands share fields with the top level: a data
 * folder lands in the same place wherever it is given. Help and bad input leave early with an exit
 * code.
 */
#include "app/command_line.h"

#include <CLI/CLI.hpp>

namespace skarm {

std::optional<int> parseCommandLine(int argc, const char* const* argv, CommandLine& out) {
  CLI::App app{"Skarmers: the game, its headless runner and its store tool", "skarm"};
  app.add_flag("--headless", out.headless, "Run without a window at a fixed 1/60 s frame time");
  app.add_option("--settings", out.setup.settingsFile, "TOML file over the built-in settings");
  app.add_option("--server", out.setup.serverUrl, "Game server URL (overrides ServerBaseUrl)");
  app.add_option("--data", out.setup.dataDir, "Folder of the device store (default: the per-user folder)");
  // Left out, the optional stays empty and the game draws a random seed, so a given 0 is a seed
  // like any other.
  app.add_option("--seed", out.setup.seed, "Seed of the random source")->check(CLI::NonNegativeNumber);
  // 0 differs from leaving it out: headless, it stops before the first tick.
  app.add_option("--frames", out.frames, "Stop after N frames (with neither this nor --script: run until stopped)")
      ->check(CLI::NonNegativeNumber);
  // The file is checked while parsing, so a missing script ends with the usage code 2 before
  // anything is started.
  app.add_option("--script", out.scriptFile, "Script of commands to run")->check(CLI::ExistingFile);
  app.add_option("--screenshot", out.screenshotFile, "Window build: save a PNG after --frames N and exit");
  app.add_flag("--report-saves", out.setup.reportSaves,
               "Print a line for every store save (its keys and value digests) as it starts and ends");
  app.add_flag("--report-first-menu-frame", out.reportFirstMenuFrame,
               "Print \"first menu frame\" once, when the main menu's first frame has been shown");

  app.add_option("--record", out.setup.recordDir, "Write the replay of every battle of this run to DIR");

  CLI::App* replay = app.add_subcommand("replay", "Play a battle's replay again");
  replay->add_flag("--headless", out.headless, "Re-run it without a window and compare every checkpoint");
  replay->add_option("--speed", out.replaySpeed, "Window: 1, 2 or 4 times real time")->check(CLI::IsMember({1, 2, 4}));
  replay->add_option("FILE", out.replayFile, "The replay file")->required();
  CLI::App* verify = app.add_subcommand("verify", "Re-run a replay as fast as possible and print one JSON line");
  verify->add_option("FILE", out.replayFile, "The replay file")->required();

  CLI::App* store = app.add_subcommand("store", "Read or write the device store");
  // A bare `skarm store` is an error here; otherwise no mode would be picked below and the game
  // would start.
  store->require_subcommand(1);
  CLI::App* dump = store->add_subcommand("dump", "Print the store as JSON, deciphered as the game reads it");
  dump->add_option("--data", out.setup.dataDir, "Folder of the device store");
  dump->add_option("--settings", out.setup.settingsFile, "TOML file over the built-in settings (cipher key)");
  dump->add_flag("--raw", out.raw, "Every entry exactly as stored, as code units");
  CLI::App* set = store->add_subcommand("set", "Write one store entry with the game's encoding");
  set->add_option("--data", out.setup.dataDir, "Folder of the device store");
  set->add_option("--settings", out.setup.settingsFile, "TOML file over the built-in settings (cipher key)");
  set->add_option("KEY", out.key, "Catalogue name of the entry, e.g. coins")->required();
  set->add_option("VALUE", out.value, "Plain value; a number for integer entries")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Prints the help or the error message. Help gives 0; the library's various error codes all
    // become 2.
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  // Tests `dump` and `set`, not their parent `store`, which is parsed for both. With no subcommand
  // the mode keeps its default, Play.
  if (dump->parsed()) out.mode = CommandLine::Mode::StoreDump;
  else if (set->parsed()) out.mode = CommandLine::Mode::StoreSet;
  else if (replay->parsed()) out.mode = CommandLine::Mode::Replay;
  else if (verify->parsed()) out.mode = CommandLine::Mode::Verify;
  return std::nullopt;
}

}  // namespace skarm
