/*
 * Holds the table of script commands and the functions behind its rows. A row's `read` runs while
 * the script is parsed and stores checked values in the command; its `run` is called later with
 * the live engine, and again before each tick for as long as it answers Wait. Commands that act on
 * an object look it up afresh through forEachActive when they run, so they see the scene as it is
 * at that moment. Failures go through fail, which leaves the reason in the context for the runner
 * to prefix with the script line.
 */
#include "app/script_verbs.h"

#include <charconv>
#include <cmath>
#include <fstream>

#include "app/scene_dump.h"
#include "platform/ads/local_ad_service.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"
#include "platform/ui/elements.h"

namespace skarm {

namespace {

using Step = ScriptVerb::Step;

// The whole word has to be a number: "12px" stops before the end and is refused. from_chars also
// accepts "inf" and "nan", which the isfinite test turns away.
bool readFloat(const std::string& word, float& out) {
  const char* end = word.data() + word.size();
  const auto result = std::from_chars(word.data(), end, out);
  return result.ec == std::errc() && result.ptr == end && std::isfinite(out);
}

// Zero is allowed, a negative number is not; `out` is written only on success.
bool readCount(const std::string& word, long& out) {
  const auto value = parseInt32(std::string_view(word));
  if (!value || *value < 0) return false;
  out = *value;
  return true;
}

// Returns Step::Failed so that a command can set the reason and leave in one statement.
Step fail(ScriptContext& context, std::string why) {
  context.error = std::move(why);
  return Step::Failed;
}

// Objects active in the scene, depth first from the roots; stops when `visit` says so.
template <class Visit>
void forEachActive(const Engine& engine, const Visit& visit) {
  std::vector<Object*> stack;
  // Pushed in reverse, since the stack hands back the last one first: roots A, B are visited A,
  // then A's children, then B.
  const auto roots = engine.roots();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(*it);
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    // Skipping an object here also skips everything below it, because its children are never
    // pushed.
    if (o->isDestroyed() || !o->activeInHierarchy()) continue;
    if (visit(*o)) return;
    for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(it->get());
  }
}

// The search goes on past an object with the right name that lacks an enabled T, so a label and a
// button may share a name and the button is still found. Null when there is no match.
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

// The first active and enabled component whose type is called `typeName`.
Component* firstActiveOfType(const Engine& engine, std::string_view typeName) {
  Component* found = nullptr;
  forEachActive(engine, [&](Object& o) {
    // The inner loop has no break; the !found test is what keeps the first match when an object
    // has two components of the type.
    for (const auto& c : o.components())
      if (!found && !c->isDestroyed() && c->enabled && c->typeName() == typeName) found = c.get();
    return found != nullptr;
  });
  return found;
}

// "Type.member" split at its dot; false when it is not of that form.
bool splitTypeAndMember(const std::string& word, std::string& type, std::string& member) {
  const size_t dot = word.find('.');
  // Both halves must be non-empty, so "Shop", ".buy" and "Shop." are refused. Only the first dot
  // splits: "Shop.buy.now" gives "Shop" and "buy.now".
  if (dot == std::string::npos || dot == 0 || dot + 1 == word.size()) return false;
  type = word.substr(0, dot);
  member = word.substr(dot + 1);
  return true;
}

// Checks the form only and drops the two halves. The run functions split the word again, and can
// ignore the result because a bad word has been refused here.
std::string readTypeAndMember(ScriptCommand& c) {
  std::string type, member;
  if (!splitTypeAndMember(c.args[0], type, member))
    return std::string(c.verb->name) + " needs Type.name, not \"" + c.args[0] + "\"";
  return "";
}

// Where the reference field `name` of a component points, found through its declared fields.
class ReferenceFinder final : public FieldVisitor {
 public:
  // Keeps a view, not a copy, so the string behind `name` must outlive the finder.
  explicit ReferenceFinder(std::string_view name) : name_(name) {}
  void field(const char* n, bool&) override { other(n); }
  void field(const char* n, int&) override { other(n); }
  void field(const char* n, float&) override { other(n); }
  void field(const char* n, std::string&) override { other(n); }
  void field(const char* n, std::u16string&) override { other(n); }
  void field(const char* n, std::vector<std::u16string>&) override { other(n); }
  void field(const char* n, Vec2&) override { other(n); }
  void field(const char* n, Vec3&) override { other(n); }
  void field(const char* n, Color&) override { other(n); }
  void field(const char* n, Sprite&) override { other(n); }
  void field(const char* n, std::vector<Sprite>&) override { other(n); }
  void field(const char* n, uint32_t&) override { other(n); }
  void field(const char* n, std::vector<NamedAction>&) override { other(n); }
  void reference(const char* n, ReferenceSlot& slot) override {
    // name_ is a string_view, so this compares the characters and not the pointers.
    if (n != name_) return;
    found = true;
    isReference = true;
    target = slot.targetObject();
  }
  void referenceList(const char* n, ReferenceListSlot&) override { other(n); }
  void choice(const char* n, int&, std::initializer_list<const char*>) override { other(n); }

  // `found` without `isReference` means the field exists but is of another kind, reference lists
  // included; runTypeField uses the difference to give the right message.
  bool found = false;
  bool isReference = false;
  Object* target = nullptr;

 private:
  // Shared by the kinds of field that cannot be followed to a single object: it only notes that
  // the name exists.
  void other(const char* n) {
    if (n == name_) found = true;
  }
  std::string_view name_;
};

// ---- the commands ----

std::string readFrames(ScriptCommand& c) {
  return readCount(c.args[0], c.count) ? "" : "frames needs a whole number of frames, not \"" + c.args[0] + "\"";
}
// With "frames 3" the first three calls count up to 3 and wait, and the fourth is done, so exactly
// three ticks pass in between. "frames 0" is done at once.
Step runFrames(ScriptContext& context, const ScriptCommand& c) {
  if (context.ticksWaited >= c.count) return Step::Done;
  ++context.ticksWaited;
  return Step::Wait;
}

// Serves both until-scene and until-not-scene, so the message takes its name from the verb.
std::string readUntilScene(ScriptCommand& c) {
  return readCount(c.args[1], c.count)
             ? ""
             : std::string(c.verb->name) + " needs a whole number of frames, not \"" + c.args[1] + "\"";
}
Step runUntilScene(ScriptContext& context, const ScriptCommand& c) {
  const std::string& active = context.engine.activeSceneName();
  // Tested before the limit, so a scene that becomes active on the very last permitted tick still
  // counts, and a limit of 0 passes if the scene is already up.
  if (active == c.args[0]) return Step::Done;
  if (context.ticksWaited >= c.count)
    return fail(context, "the scene " + c.args[0] + " was not active within " + std::to_string(c.count) +
                             " frames (the active scene is " + active + ")");
  ++context.ticksWaited;
  return Step::Wait;
}

// Waits for a reply that moves the game on: the scene NAME is left (for any scene).
Step runUntilNotScene(ScriptContext& context, const ScriptCommand& c) {
  // The same order as in runUntilScene: leaving the scene on the last permitted tick is a success.
  if (context.engine.activeSceneName() != c.args[0]) return Step::Done;
  if (context.ticksWaited >= c.count)
    return fail(context, "the scene " + c.args[0] + " was still active after " + std::to_string(c.count) + " frames");
  ++context.ticksWaited;
  return Step::Wait;
}

// For verbs whose arguments need no check beyond the number of words, which takeArgs has made sure
// of.
std::string readNothing(ScriptCommand&) { return ""; }

Step runPress(ScriptContext& context, const ScriptCommand& c) {
  const std::string& name = c.args[0];
  Button* button = activeComponentOn<Button>(context.engine, name);
  if (!button)
    return fail(context, "press " + name + ": no active button named \"" + name + "\" in the scene " +
                             context.engine.activeSceneName());
  button->press();
  return Step::Done;
}

// args[1] is the rest of the line, which takeArgs appends even when it is empty; "type NAME" alone
// therefore sets an empty text.
Step runType(ScriptContext& context, const ScriptCommand& c) {
  const std::string& name = c.args[0];
  InputField* field = activeComponentOn<InputField>(context.engine, name);
  if (!field)
    return fail(context, "type " + name + ": no active input field named \"" + name + "\" in the scene " +
                             context.engine.activeSceneName());
  field->setText(fromUtf8(c.args[1]));
  return Step::Done;
}

// The checks run from the general to the particular, registry, type, action, then a live
// component, so the message names the first thing that is missing. The component has to be active
// and enabled, and the first in depth-first order is taken.
Step runAction(ScriptContext& context, const ScriptCommand& c) {
  std::string type, name;
  splitTypeAndMember(c.args[0], type, name);
  const std::string what = "action " + c.args[0] + ": ";
  if (!context.registry) return fail(context, what + "this run has no component registry");
  if (!context.registry->find(type)) return fail(context, what + "there is no component type " + type);
  const ComponentRegistry::Action* action = context.registry->findAction(type, name);
  if (!action) return fail(context, what + type + " has no action \"" + name + "\"");
  Component* target = firstActiveOfType(context.engine, type);
  if (!target) return fail(context, what + "no active " + type + " in the scene " + context.engine.activeSceneName());
  (*action)(*target);
  return Step::Done;
}

// Reaches an input field through the component that refers to it, which helps when the field's
// object has no unique name. Needs no registry: the owner is found by type name and its declared
// fields are visited.
Step runTypeField(ScriptContext& context, const ScriptCommand& c) {
  std::string type, name;
  splitTypeAndMember(c.args[0], type, name);
  const std::string what = "type-field " + c.args[0] + ": ";
  Component* owner = firstActiveOfType(context.engine, type);
  if (!owner) return fail(context, what + "no active " + type + " in the scene " + context.engine.activeSceneName());
  ReferenceFinder finder(name);
  owner->visitFields(finder);
  if (!finder.found) return fail(context, what + type + " has no field \"" + name + "\"");
  if (!finder.isReference) return fail(context, what + "the field is no reference to an input field");
  // Unlike `type`, this does not ask whether the input field is active or enabled; only the owner
  // has to be.
  InputField* field = finder.target ? finder.target->getComponent<InputField>() : nullptr;
  if (!field) return fail(context, what + "the field does not point at an input field");
  field->setText(fromUtf8(c.args[1]));
  return Step::Done;
}

std::string readTouch(ScriptCommand& c) {
  return readFloat(c.args[0], c.x) && readFloat(c.args[1], c.y) ? "" : "touch needs two numbers of screen pixels";
}
// Finishes at once, so a "touch up" on the next line reaches the input before the engine has
// ticked. Put a "frames" line between them when a tick must see the finger down.
Step runTouchDown(ScriptContext& context, const ScriptCommand& c) {
  context.engine.input().fingerDown(0, {c.x, c.y});
  return Step::Done;
}
Step runTouchMove(ScriptContext& context, const ScriptCommand& c) {
  context.engine.input().fingerMove(0, {c.x, c.y});
  return Step::Done;
}
Step runTouchUp(ScriptContext& context, const ScriptCommand&) {
  context.engine.input().fingerUp(0);
  return Step::Done;
}
// Reached only when the second word made no known two-word verb, as in "touch left"; always
// refuses, so the script fails to load.
std::string refuseTouch(ScriptCommand&) { return "touch must be followed by down, move or up"; }

// The value goes into c.x; c.y stays unused for this verb.
std::string readAxis(ScriptCommand& c) {
  return readFloat(c.args[1], c.x) ? "" : "axis needs a number, not \"" + c.args[1] + "\"";
}
Step runAxis(ScriptContext& context, const ScriptCommand& c) {
  context.engine.input().setAxis(c.args[0], c.x);
  return Step::Done;
}

// An unknown name fails here, on its own script line, and loadScene is not called.
Step runLoadScene(ScriptContext& context, const ScriptCommand& c) {
  if (!context.engine.hasScene(c.args[0]))
    return fail(context, "load-scene " + c.args[0] + ": there is no scene of that name");
  context.engine.loadScene(c.args[0]);
  return Step::Done;
}

Step runDumpScene(ScriptContext& context, const ScriptCommand& c) {
  std::ofstream out(c.args[0], std::ios::binary | std::ios::trunc);
  out << sceneDumpJson(context.engine);
  // Closing flushes what is still buffered, so the one test below catches a file that could not be
  // opened as well as a write that failed.
  out.close();
  if (!out) return fail(context, "dump-scene: cannot write " + c.args[0]);
  return Step::Done;
}

// The hook is empty unless setScreenshotHook was called, and an empty std::function tests false.
Step runScreenshot(ScriptContext& context, const ScriptCommand& c) {
  if (!context.screenshot) return fail(context, "screenshot needs the window build; this run has no window");
  if (!context.screenshot(c.args[0])) return fail(context, "screenshot: cannot save " + c.args[0]);
  return Step::Done;
}

// Fills the `run` slot of rows whose `read` always refuses, so that the slot is not null.
Step runNothing(ScriptContext&, const ScriptCommand&) { return Step::Done; }

// How the local advert on screen, or the next one, ends, and whether one is ready: the
// verb's second word says which.
Step runAdvert(ScriptContext& context, const ScriptCommand& c) {
  auto* ads = context.engine.system<LocalAdService>();
  const std::string verb = c.verb->name;
  if (!ads) return fail(context, verb + ": this run has no local advert service (Adverts = \"none\")");
  // The last branch serves two rows: "advert ready" compares equal and passes true, "advert not"
  // does not and passes false.
  if (verb == "advert finished") ads->decide(ShowResult::Finished);
  else if (verb == "advert skipped") ads->decide(ShowResult::Skipped);
  else if (verb == "advert failed") ads->decide(ShowResult::Failed);
  else ads->setReady(verb == "advert ready");
  return Step::Done;
}

// The row is named "advert not" and takes "ready" as its one argument, since takeVerb joins no
// more than two words.
std::string readNotReady(ScriptCommand& c) { return c.args[0] == "ready" ? "" : "expected \"advert not ready\""; }

std::string refuseAdvert(ScriptCommand&) {
  return "advert must be followed by finished, skipped, failed, ready or not ready";
}

// Row order does not decide between "touch down" and "touch", as takeVerb tries the two-word name
// first; names must be unique, though, because findVerb returns the first match. The count must
// cover every args index that the row's functions use, and -1 lets any number through to `read`.
constexpr ScriptVerb kVerbs[] = {
    // name         args  usage                          text   read            run
    {"frames", 1, "frames N", false, readFrames, runFrames},
    {"until-scene", 2, "until-scene NAME MAXFRAMES", false, readUntilScene, runUntilScene},
    {"until-not-scene", 2, "until-not-scene NAME MAXFRAMES", false, readUntilScene, runUntilNotScene},
    {"press", 1, "press NAME", false, readNothing, runPress},
    {"type", 1, "type NAME TEXT", true, readNothing, runType},
    {"action", 1, "action Type.name", false, readTypeAndMember, runAction},
    {"type-field", 1, "type-field Type.field TEXT", true, readTypeAndMember, runTypeField},
    {"touch down", 2, "touch down X Y", false, readTouch, runTouchDown},
    {"touch move", 2, "touch move X Y", false, readTouch, runTouchMove},
    {"touch up", 0, "touch up", false, readNothing, runTouchUp},
    {"touch", -1, "touch down X Y | touch move X Y | touch up", false, refuseTouch, runNothing},
    {"axis", 2, "axis NAME VALUE", false, readAxis, runAxis},
    {"load-scene", 1, "load-scene NAME", false, readNothing, runLoadScene},
    {"dump-scene", 1, "dump-scene FILE", false, readNothing, runDumpScene},
    {"screenshot", 1, "screenshot FILE", false, readNothing, runScreenshot},
    {"advert finished", 0, "advert finished", false, readNothing, runAdvert},
    {"advert skipped", 0, "advert skipped", false, readNothing, runAdvert},
    {"advert failed", 0, "advert failed", false, readNothing, runAdvert},
    {"advert ready", 0, "advert ready", false, readNothing, runAdvert},
    {"advert not", 1, "advert not ready", false, readNotReady, runAdvert},
    {"advert", -1, "advert finished|skipped|failed|ready|not ready", false, refuseAdvert, runNothing},
};

}  // namespace

// The array has static storage, so the pointers to its rows that parsed commands keep stay valid
// for the whole run.
std::span<const ScriptVerb> scriptVerbs() { return kVerbs; }

}  // namespace skarm
