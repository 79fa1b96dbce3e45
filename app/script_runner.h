// The game's automation scripts: one command a line, run against a live engine between its
// ticks. The headless runner and the window build share it; the window build adds the
// commands only it can carry out (screenshots) through a hook.
//
//   frames N                 run N ticks
//   until-scene NAME MAX     run ticks until the scene NAME is active; fail after MAX ticks
//   press NAME               press the active button on the object named NAME
//   type NAME TEXT           set the text of the active input field NAME to the rest of the line
//   touch down X Y | touch move X Y | touch up     the first touch, in screen pixels
//   axis NAME VALUE          hold a named axis at VALUE until changed
//   load-scene NAME          ask for a scene, as a button would
//   dump-scene FILE          write the active scene's objects as JSON
//   screenshot FILE          save a picture of the window (window build only)
//   advert finished|skipped|failed   how the local advert on screen, or the next one, ends
//   advert not-ready | advert ready  the local advert is (not) ready to be shown
//
// A line whose first non-blank character is '#' is a comment, and so is everything after a
// '#' that follows a blank, except in `type`, whose text is the whole rest of the line.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skarm {

class Engine;

class ScriptRunner {
 public:
  enum class Status { Running, Finished, Failed };

  // nullopt and `error` naming the line when a line is not a command the runner knows.
  static std::optional<ScriptRunner> parse(std::string_view text, const std::string& sourceName, std::string& error);
  static std::optional<ScriptRunner> load(const std::string& path, std::string& error);

  // Saves a picture of the next drawn frame to the path; false when it cannot.
  void setScreenshotHook(std::function<bool(const std::string&)> hook) { screenshot_ = std::move(hook); }

  // Call before every tick: carries out the commands that are due. Running: let the engine
  // tick and call again. Finished: the script is done. Failed: error() says why.
  Status beforeTick(Engine& engine);
  const std::string& error() const { return error_; }
  // The line of the command being carried out, for messages.
  int currentLine() const;

 private:
  enum class Op { Frames, UntilScene, Press, Type, TouchDown, TouchMove, TouchUp, Axis, LoadScene, DumpScene, Screenshot, Advert };
  struct Command {
    Op op;
    int line = 0;
    std::string name;  // scene, object, axis or file
    std::string text;  // `type` text
    float x = 0, y = 0;
    long count = 0;    // frames
  };

  bool run(Engine& engine, const Command& command);  // instant commands; false on failure
  bool fail(const Command& command, const std::string& why);

  std::string source_;
  std::vector<Command> commands_;
  size_t next_ = 0;
  long ticksLeft_ = -1;     // of the current `frames`, -1 before it started
  long ticksWaited_ = -1;   // of the current `until-scene`
  std::function<bool(const std::string&)> screenshot_;
  std::string error_;
  Status status_ = Status::Running;
};

}  // namespace skarm
