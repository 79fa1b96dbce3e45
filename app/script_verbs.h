// The commands of the automation scripts, one row each: the command's words, how many
// arguments follow them, its usage line and what it does. A new command is one more row in
// script_verbs.cpp.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace skarm {

class ComponentRegistry;
class Engine;

// One command line as parsed; `values` holds what `read` made of the arguments.
struct ScriptCommand {
  const struct ScriptVerb* verb = nullptr;
  int line = 0;
  std::vector<std::string> args;  // for a text verb the last one is the rest of the line, as written
  long count = 0;
  float x = 0, y = 0;
};

// What a command's run needs from the runner.
struct ScriptContext {
  Engine& engine;
  const ComponentRegistry* registry;
  const std::function<bool(const std::string&)>& screenshot;
  long& ticksWaited;  // ticks this command has waited so far; 0 when it starts
  std::string error;  // set when a run fails
};

struct ScriptVerb {
  enum class Step { Done, Wait, Failed };

  const char* name;  // one word, or two ("touch down")
  int args;          // arguments after the name; for a text verb, before the text
  const char* usage;
  bool endsInText;  // the rest of the line, blanks and '#' included, is one more argument
  // Reads the arguments into the command; the message when they do not fit, else "".
  std::string (*read)(ScriptCommand& command);
  Step (*run)(ScriptContext& context, const ScriptCommand& command);
};

std::span<const ScriptVerb> scriptVerbs();

}  // namespace skarm
