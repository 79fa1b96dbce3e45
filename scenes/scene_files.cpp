/*
 * Looks up scene files built into the program by name, parses each on demand and builds scenes
 * from the result. A load finds the text, gets the kept parse from parsedShippedFile, then hands
 * it to buildSceneFile together with the includer and the row tables. The includer goes through
 * the same parse store, so a piece shared by several files is parsed once. That store is the state
 * threads share, guarded by its own mutex; the tables are built at first use and then only read.
 */
#include "scenes/scene_files.h"

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <mutex>

#include "core/roster.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/scene_file/scene_file.h"
#include "platform/text/utf.h"
#include "scenes/look/sprite_art.h"

namespace skarm {

std::optional<std::string_view> sceneFileText(std::string_view fileName) {
  for (const EmbeddedSceneFile& file : embeddedSceneFiles())
    if (file.name == fileName) return file.text;
  return std::nullopt;
}

namespace {

// Each shipped file is parsed at its first load and kept: the text is built into the game and
// never changes, and parsing was most of a battle start's scene load. A file that does not
// parse is not kept; its message comes again at every load. The parse itself runs outside the
// lock, so a file parsed ahead on another thread holds up no other file's load, and a load of
// that file waits for the parse under way instead of making its own.
struct Parsing {
  // Null after a failed parse; `error` then holds the message.
  std::unique_ptr<const ParsedSceneFile> file;
  std::string error;
};

// The first caller for a name puts a future in the map and parses; others find that future and
// wait on it. The returned pointer stays good because the map keeps the future, and with it the
// parse, after the local copies are gone.
const ParsedSceneFile* parsedShippedFile(std::string_view fileName, std::string_view text, std::string& error) {
  static std::mutex guard;
  static std::map<std::string, std::shared_future<std::shared_ptr<const Parsing>>, std::less<>> parsed;
  std::promise<std::shared_ptr<const Parsing>> mine;
  std::shared_future<std::shared_ptr<const Parsing>> result;
  bool parseHere = false;
  {
    const std::lock_guard<std::mutex> lock(guard);
    auto it = parsed.find(fileName);
    if (it == parsed.end()) {
      // The future goes into the map under the same lock as the lookup, so two threads can't both
      // decide to parse one file.
      result = mine.get_future().share();
      parsed.emplace(std::string(fileName), result);
      parseHere = true;
    } else {
      result = it->second;
    }
  }
  if (parseHere) {
    auto parsing = std::make_shared<Parsing>();
    try {
      parsing->file = ParsedSceneFile::parse(fileName, text, parsing->error);
    } catch (...) {
      {
        const std::lock_guard<std::mutex> lock(guard);
        // Erased before the waiters are woken, so a later load starts afresh instead of meeting
        // the old exception.
        parsed.erase(parsed.find(fileName));
      }
      // Without this, waiting threads would get a broken-promise error instead of the real one.
      mine.set_exception(std::current_exception());
      throw;
    }
    if (!parsing->file) {
      const std::lock_guard<std::mutex> lock(guard);
      parsed.erase(parsed.find(fileName));
    }
    // Failures are handed over too: threads already waiting get the same message, though the entry
    // is gone from the map.
    mine.set_value(std::move(parsing));
  }
  const std::shared_ptr<const Parsing>& parsing = result.get();
  if (!parsing->file) {
    error = parsing->error;
    return nullptr;
  }
  return parsing->file.get();
}

}  // namespace

const SceneFileIncluder& shippedSceneFiles() {
  // Static, since callers receive a reference to it.
  static const SceneFileIncluder kShipped = [](std::string_view fileName,
                                               std::string& error) -> const ParsedSceneFile* {
    const std::optional<std::string_view> text = sceneFileText(fileName);
    if (!text) {
      error = "no scene file " + std::string(fileName) + " is built into the game";
      return nullptr;
    }
    return parsedShippedFile(fileName, *text, error);
  };
  return kShipped;
}

void parseShippedSceneFileAhead(std::string_view fileName) {
  const std::optional<std::string_view> text = sceneFileText(fileName);
  std::string error;  // a file that does not parse says so when it is loaded
  // The result can be dropped here because the map keeps it; an unknown name does nothing.
  if (text) parsedShippedFile(fileName, *text, error);
}

const SceneFileTables& shippedSceneTables() {
  static const std::vector<SceneFileRow> kFighters = [] {
    std::vector<SceneFileRow> rows;
    for (const Character* c : screenOrder()) {
      if (!c->playable) continue;
      // An icon value Varla gives "icon/Varla"; with none, the display name TIKK gives
      // "portrait/TIKK".
      const std::string icon = c->iconValue.empty() ? "portrait/" + toUtf8(c->displayName)
                                                    : "icon/" + toUtf8(c->iconValue);
      rows.push_back({{"key", toUtf8(c->flagKey)},
                      {"name", toUtf8(c->displayName)},
                      {"select", std::string(c->selectAction)},
                      {"variantSelect", std::string(c->variantSelectAction)},
                      {"icon", icon},
                      {"starter", c->flagKey == kStarterFlagKey ? "true" : "false"},
                      {"choice", std::string(c->choiceButton.name)}});
    }
    return rows;
  }();
  static const std::vector<SceneFileRow> kIcons = [] {
    std::vector<SceneFileRow> rows;
    for (const Character* c : screenOrder()) {
      if (c->iconValue.empty()) continue;
      rows.push_back({{"key", toUtf8(c->iconValue)},
                      {"name", toUtf8(c->displayName)},
                      {"picture", "icon/" + toUtf8(c->iconValue)},
                      {"action", std::string(c->iconAction)},
                      {"menuField", std::string(c->menuIcon.name)}});
    }
    return rows;
  }();
  // Needs no captures, as both row lists are static; an unknown table name gives null.
  static const SceneFileTables kTables = [](std::string_view name) -> const std::vector<SceneFileRow>* {
    if (name == "fighters") return &kFighters;
    if (name == "icons") return &kIcons;
    return nullptr;
  };
  return kTables;
}

bool loadShippedSceneFile(Engine& engine, const ComponentRegistry& registry, std::string_view fileName,
                          SceneFileObjects* made) {
  const std::optional<std::string_view> text = sceneFileText(fileName);
  if (!text) {
    engine.logError("no scene file " + std::string(fileName) + " is built into the game");
    return false;
  }
  std::string error;
  const ParsedSceneFile* file = parsedShippedFile(fileName, *text, error);
  // `error` comes from the parse if `file` is null, otherwise from the build, so one log call
  // serves both.
  if (file && buildSceneFile(engine, registry, *file, error, made, shippedSceneFiles(), shippedSceneTables()))
    return true;
  engine.logError(error);
  return false;
}

void registerSceneFile(Engine& engine, const ComponentRegistry& registry, std::string sceneName, std::string fileName) {
  // The file name is moved into the builder, which runs later; the registry is held only by
  // reference.
  engine.registerScene(std::move(sceneName), [&registry, fileName = std::move(fileName)](Engine& e) {
    loadShippedSceneFile(e, registry, fileName);
  });
}

void useLookPictures(ComponentRegistry& registry) {
  std::vector<std::string> names = spriteNames();
  // The binary search below needs sorted names. It turns unknown names into nullopt before
  // lookSprite could answer with a plain rectangle.
  std::sort(names.begin(), names.end());
  registry.setPictures([names = std::move(names)](std::string_view name) -> std::optional<Sprite> {
    if (!std::binary_search(names.begin(), names.end(), name, std::less<>())) return std::nullopt;
    return lookSprite(name);
  });
}

}  // namespace skarm
