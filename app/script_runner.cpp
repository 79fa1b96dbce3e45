/*
 * Parses a whole script up front, then plays it back a piece at a time between engine ticks. parse
 * splits the text into lines, matches each against the verb table, and lets the verb's `read`
 * check the arguments, so a malformed line is refused before any command has run. beforeTick then
 * calls the `run` of the command at next_, moving on when it is done and returning to the caller
 * when it has to wait.
 */
#include "app/script_runner.h"

#include <fstream>
#include <sstream>

#include "platform/engine/engine.h"

namespace skarm {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Splits off the next word; `rest` keeps what follows it, blanks after the word skipped.
std::string nextWord(std::string_view& rest) {
  size_t i = 0;
  while (i < rest.size() && isBlank(rest[i])) ++i;
  size_t end = i;
  while (end < rest.size() && !isBlank(rest[end])) ++end;
  std::string word(rest.substr(i, end - i));
  while (end < rest.size() && isBlank(rest[end])) ++end;
  rest.remove_prefix(end);
  return word;
}

// A '#' inside a word is kept, so "press Item#2" still names Item#2, while "frames 3 # wait" is
// cut to "frames 3 ".
std::string_view withoutComment(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || isBlank(line[i - 1]))) return line.substr(0, i);
  return line;
}

const ScriptVerb* findVerb(std::string_view name) {
  for (const ScriptVerb& verb : scriptVerbs())
    if (name == verb.name) return &verb;
  return nullptr;
}

// The verb a line starts with: a two-word one ("touch down") before a one-word one, the
// words it took removed from `rest`. Null when there is none.
const ScriptVerb* takeVerb(const std::string& first, std::string_view& rest) {
  // Works on a copy, so `rest` is untouched when the two words are no verb: "press Play" falls
  // back to "press" with "Play" still to be read.
  std::string_view afterSecond = rest;
  const std::string second = nextWord(afterSecond);
  if (!second.empty())
    if (const ScriptVerb* verb = findVerb(first + " " + second)) {
      rest = afterSecond;
      return verb;
    }
  return findVerb(first);
}

// Fills the command's words from what follows its verb; the reason when they do not fit the
// verb's usage, empty when they do.
std::string takeArgs(const ScriptVerb& verb, std::string_view rest, ScriptCommand& command) {
  // A text verb's words come first; its text is everything after them, exactly as written.
  std::string_view words = verb.endsInText ? rest : withoutComment(rest);
  // A negative count takes every word there is; otherwise the loop ends early when the words run
  // out, and the check below reports it.
  for (int i = 0; verb.args < 0 || i < verb.args; ++i) {
    std::string word = nextWord(words);
    if (word.empty()) break;
    command.args.push_back(std::move(word));
  }
  if (verb.args >= 0 && static_cast<int>(command.args.size()) != verb.args)
    return "expected \"" + std::string(verb.usage) + "\"";
  // For a text verb with nothing after its name the text is an empty string, so args still has its
  // last element. For the others a leftover word is an error, as the 4 in "frames 3 4".
  if (verb.endsInText) command.args.emplace_back(words);
  else if (verb.args >= 0 && !nextWord(words).empty()) return "expected \"" + std::string(verb.usage) + "\"";
  return {};
}

}  // namespace

std::optional<ScriptRunner> ScriptRunner::load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the script " + path;
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str(), path, error);
}

std::optional<ScriptRunner> ScriptRunner::parse(std::string_view text, const std::string& sourceName,
                                                std::string& error) {
  ScriptRunner runner;
  runner.source_ = sourceName;
  int lineNumber = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    ++lineNumber;
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    // The file is read in binary, so Windows line ends reach this point with their '\r'.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    auto bad = [&](const std::string& why) {
      error = sourceName;
      error += " line " + std::to_string(lineNumber) + ": " + why;
      return std::nullopt;
    };
    std::string_view rest = line;
    const std::string first = nextWord(rest);
    // Skipped lines have already been counted, which keeps the numbers in messages equal to those
    // in the file.
    if (first.empty() || first[0] == '#') continue;
    const ScriptVerb* verb = takeVerb(first, rest);
    if (!verb) return bad("unknown command \"" + first + "\"");

    ScriptCommand command;
    command.verb = verb;
    command.line = lineNumber;
    // Must come before `read`, which indexes args without checking their number.
    if (const std::string why = takeArgs(*verb, rest, command); !why.empty()) return bad(why);
    if (const std::string why = verb->read(command); !why.empty()) return bad(why);
    runner.commands_.push_back(std::move(command));
  }
  return runner;
}

// After a failure next_ still points at the failed command, so this gives its line; 0 means no
// command is left.
int ScriptRunner::currentLine() const { return next_ < commands_.size() ? commands_[next_].line : 0; }

ScriptRunner::Status ScriptRunner::beforeTick(Engine& engine) {
  // Commands that finish at once run back to back in the same call, with no tick between them. A
  // script that has failed or finished stays so on later calls.
  while (status_ == Status::Running && next_ < commands_.size()) {
    const ScriptCommand& command = commands_[next_];
    ScriptContext context{engine, registry_, screenshot_, ticksWaited_, {}};
    const ScriptVerb::Step step = command.verb->run(context, command);
    if (step == ScriptVerb::Step::Wait) return status_;
    if (step == ScriptVerb::Step::Failed) {
      error_ = source_ + " line " + std::to_string(command.line) + ": " + context.error;
      status_ = Status::Failed;
      break;
    }
    // The next command starts its own count; the context holds a reference to this member, which
    // is how a wait carries over from call to call.
    ticksWaited_ = 0;
    ++next_;
  }
  if (status_ == Status::Running && next_ >= commands_.size()) status_ = Status::Finished;
  return status_;
}

}  // namespace skarm
