// The game's automation scripts: one command a line, run against a live engine between its
// ticks. The headless runner and the window build share it; the window build adds the
// commands only it can carry out (screenshots) through a hook.
//
//   frames N                 run N ticks
//   until-scene NAME MAX     run ticks until the scene NAME is active; fail after MAX ticks
//   until-not-scene NAME MAX run ticks until the scene NAME is no longer active; fail after MAX ticks
//   press NAME               press the active button on the object named NAME
//   type NAME TEXT           set the text of the active input field NAME to the rest of the line
//   action Type.name         run the button action `name` of the first active Type, as a press would
//   type-field Type.field TEXT   type TEXT into the input field that field of the first active Type refers to
//   touch down X Y | touch move X Y | touch up     the first touch, in screen pixels
//   axis NAME VALUE          hold a named axis at VALUE until changed
//   load-scene NAME          ask for a scene, as a button would
//   dump-scene FILE          write the active scene's objects, with their components' fields, as JSON
//   screenshot FILE          save a picture of the window (window build only)
//   advert finished|skipped|failed   how the local advert on screen, or the next one, ends
//   advert ready | advert not ready  whether the local advert can be shown
//
// The commands are the rows of script_verbs.cpp. A line whose first non-blank character is
// '#' is a comment, and so is everything after a '#' that follows a blank, except in `type`
// and `type-field`, whose text is the whole rest of the line.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/script_verbs.h"

namespace skarm {

class ComponentRegistry;
class Engine;

class ScriptRunner {
 public:
  enum class Status { Running, Finished, Failed };

  // nullopt and `error` naming the line when a line is not a command the runner knows.
  static std::optional<ScriptRunner> parse(std::string_view text, const std::string& sourceName, std::string& error);
  static std::optional<ScriptRunner> load(const std::string& path, std::string& error);

  // The game's component types, for `action` and `type-field`; it must outlive the runner.
  void setRegistry(const ComponentRegistry* registry) { registry_ = registry; }
  // Saves a picture of the next drawn frame to the path; false when it cannot.
  void setScreenshotHook(std::function<bool(const std::string&)> hook) { screenshot_ = std::move(hook); }

  // Call before every tick: carries out the commands that are due. Running: let the engine
  // tick and call again. Finished: the script is done. Failed: error() says why.
  Status beforeTick(Engine& engine);
  const std::string& error() const { return error_; }
  // The line of the command being carried out, for messages.
  int currentLine() const;

 private:
  std::string source_;
  std::vector<ScriptCommand> commands_;
  size_t next_ = 0;
  long ticksWaited_ = 0;  // by the command at next_
  const ComponentRegistry* registry_ = nullptr;
  std::function<bool(const std::string&)> screenshot_;
  std::string error_;
  Status status_ = Status::Running;
};

}  // namespace skarm
