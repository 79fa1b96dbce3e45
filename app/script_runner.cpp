#include "app/script_runner.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/scene_dump.h"
#include "platform/engine/engine.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"
#include "platform/ui/elements.h"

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

std::string_view withoutComment(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || isBlank(line[i - 1]))) return line.substr(0, i);
  return line;
}

bool readFloat(const std::string& word, float& out) {
  const char* end = word.data() + word.size();
  const auto result = std::from_chars(word.data(), end, out);
  return result.ec == std::errc() && result.ptr == end && std::isfinite(out);
}

bool readCount(const std::string& word, long& out) {
  const auto value = parseInt32(std::string_view(word));
  if (!value || *value < 0) return false;
  out = *value;
  return true;
}

// Objects active in the scene, depth first from the roots.
template <class Visit>
void forEachActive(const Engine& engine, const Visit& visit) {
  std::vector<Object*> stack;
  const auto roots = engine.roots();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(*it);
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    if (o->isDestroyed() || !o->activeInHierarchy()) continue;
    if (visit(*o)) return;
    for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(it->get());
  }
}

template <class T>
T* activeComponentOn(const Engine& engine, const std::string& name) {
  T* found = nullptr;
  forEachActive(engine, [&](Object& o) {
    if (o.name() != name) return false;
    if (T* c = o.getComponent<T>(); c && c->enabled) found = c;
    return found != nullptr;
  });
  return found;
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
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    auto bad = [&](const std::string& why) {
      error = sourceName;
      error += " line " + std::to_string(lineNumber) + ": " + why;
      return std::nullopt;
    };
    std::string_view rest = line;
    const std::string verb = nextWord(rest);
    if (verb.empty() || verb[0] == '#') continue;
    Command c{};
    c.line = lineNumber;
    if (verb == "type") {
      // The text is everything after the name, exactly as written.
      c.op = Op::Type;
      c.name = nextWord(rest);
      if (c.name.empty()) return bad("type needs an input field name and a text");
      c.text = std::string(rest);
      runner.commands_.push_back(std::move(c));
      continue;
    }
    rest = withoutComment(rest);
    std::vector<std::string> args;
    for (std::string word = nextWord(rest); !word.empty(); word = nextWord(rest)) args.push_back(word);
    auto expect = [&](size_t n, const char* usage) -> bool {
      if (args.size() == n) return true;
      error = sourceName + " line " + std::to_string(lineNumber) + ": expected \"" + usage + "\"";
      return false;
    };
    if (verb == "frames") {
      if (!expect(1, "frames N")) return std::nullopt;
      c.op = Op::Frames;
      if (!readCount(args[0], c.count)) return bad("frames needs a whole number of frames, not \"" + args[0] + "\"");
    } else if (verb == "until-scene") {
      if (!expect(2, "until-scene NAME MAXFRAMES")) return std::nullopt;
      c.op = Op::UntilScene;
      c.name = args[0];
      if (!readCount(args[1], c.count)) return bad("until-scene needs a whole number of frames, not \"" + args[1] + "\"");
    } else if (verb == "press") {
      if (!expect(1, "press NAME")) return std::nullopt;
      c.op = Op::Press;
      c.name = args[0];
    } else if (verb == "touch") {
      const std::string phase = args.empty() ? "" : args[0];
      if (phase == "up") {
        if (!expect(1, "touch up")) return std::nullopt;
        c.op = Op::TouchUp;
      } else if (phase == "down" || phase == "move") {
        if (!expect(3, phase == "down" ? "touch down X Y" : "touch move X Y")) return std::nullopt;
        c.op = phase == "down" ? Op::TouchDown : Op::TouchMove;
        if (!readFloat(args[1], c.x) || !readFloat(args[2], c.y))
          return bad("touch needs two numbers of screen pixels");
      } else {
        return bad("touch must be followed by down, move or up");
      }
    } else if (verb == "axis") {
      if (!expect(2, "axis NAME VALUE")) return std::nullopt;
      c.op = Op::Axis;
      c.name = args[0];
      if (!readFloat(args[1], c.x)) return bad("axis needs a number, not \"" + args[1] + "\"");
    } else if (verb == "load-scene") {
      if (!expect(1, "load-scene NAME")) return std::nullopt;
      c.op = Op::LoadScene;
      c.name = args[0];
    } else if (verb == "dump-scene") {
      if (!expect(1, "dump-scene FILE")) return std::nullopt;
      c.op = Op::DumpScene;
      c.name = args[0];
    } else if (verb == "screenshot") {
      if (!expect(1, "screenshot FILE")) return std::nullopt;
      c.op = Op::Screenshot;
      c.name = args[0];
    } else {
      return bad("unknown command \"" + verb + "\"");
    }
    runner.commands_.push_back(std::move(c));
  }
  return runner;
}

int ScriptRunner::currentLine() const { return next_ < commands_.size() ? commands_[next_].line : 0; }

bool ScriptRunner::fail(const Command& command, const std::string& why) {
  error_ = source_ + " line " + std::to_string(command.line) + ": " + why;
  status_ = Status::Failed;
  return false;
}

ScriptRunner::Status ScriptRunner::beforeTick(Engine& engine) {
  while (status_ == Status::Running && next_ < commands_.size()) {
    const Command& c = commands_[next_];
    if (c.op == Op::Frames) {
      if (ticksLeft_ < 0) ticksLeft_ = c.count;
      if (ticksLeft_ > 0) {
        --ticksLeft_;
        return status_;
      }
      ticksLeft_ = -1;
    } else if (c.op == Op::UntilScene) {
      if (ticksWaited_ < 0) ticksWaited_ = 0;
      if (engine.activeSceneName() != c.name) {
        if (ticksWaited_ >= c.count) {
          fail(c, "the scene " + c.name + " was not active within " + std::to_string(c.count) +
                      " frames (the active scene is " + engine.activeSceneName() + ")");
          break;
        }
        ++ticksWaited_;
        return status_;
      }
      ticksWaited_ = -1;
    } else if (!run(engine, c)) {
      break;
    }
    ++next_;
  }
  if (status_ == Status::Running && next_ >= commands_.size()) status_ = Status::Finished;
  return status_;
}

bool ScriptRunner::run(Engine& engine, const Command& c) {
  Input& input = engine.input();
  switch (c.op) {
    case Op::Press: {
      Button* button = activeComponentOn<Button>(engine, c.name);
      if (!button)
        return fail(c, "press " + c.name + ": no active button named \"" + c.name + "\" in the scene " +
                           engine.activeSceneName());
      button->press();
      return true;
    }
    case Op::Type: {
      InputField* field = activeComponentOn<InputField>(engine, c.name);
      if (!field)
        return fail(c, "type " + c.name + ": no active input field named \"" + c.name + "\" in the scene " +
                           engine.activeSceneName());
      field->setText(fromUtf8(c.text));
      return true;
    }
    case Op::TouchDown: input.fingerDown(0, {c.x, c.y}); return true;
    case Op::TouchMove: input.fingerMove(0, {c.x, c.y}); return true;
    case Op::TouchUp: input.fingerUp(0); return true;
    case Op::Axis: input.setAxis(c.name, c.x); return true;
    case Op::LoadScene:
      if (!engine.hasScene(c.name)) return fail(c, "load-scene " + c.name + ": there is no scene of that name");
      engine.loadScene(c.name);
      return true;
    case Op::DumpScene: {
      std::ofstream out(c.name, std::ios::binary | std::ios::trunc);
      out << sceneDumpJson(engine);
      out.close();
      if (!out) return fail(c, "dump-scene: cannot write " + c.name);
      return true;
    }
    case Op::Screenshot:
      if (!screenshot_) return fail(c, "screenshot needs the window build; this run has no window");
      if (!screenshot_(c.name)) return fail(c, "screenshot: cannot save " + c.name);
      return true;
    case Op::Frames:
    case Op::UntilScene: break;
  }
  return true;
}

}  // namespace skarm
