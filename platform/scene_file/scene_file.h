// Scene files: a scene's content as a readable text (YAML), built into the engine through the
// component registry. docs/scene-files.md describes the format; in short:
//
//   objects:                       # the scene's roots, in order; `templates:` likewise
//     - name: Canvas
//       layer: UI
//       components:
//         - Canvas
//         - RectTransform: {anchorMin: [0, 0], anchorMax: [1, 1], sizeDelta: [0, 0]}
//       children:
//         - name: RetryButton
//           components:
//             - Image: {sprite: button/yellow}
//             - Button: {onClick: [Loading.Retry]}
//
// Only this library sees the YAML library; everybody else speaks Engine and Object.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/ref.h"

namespace skarm {

class ComponentRegistry;
class Engine;
namespace scene_file {
struct Node;
}

// The roots one scene file made (its objects, then its templates), found by path.
class SceneFileObjects {
 public:
  // "/Canvas/Joystick": a root of the file by name, then children by name. Null when none.
  Object* find(std::string_view path) const;
  const std::vector<Ref<Object>>& roots() const { return roots_; }
  // A root goes by the name it has when added, as its file wrote it, even if the file that
  // includes it renames it later.
  void addRoot(Object& root) {
    roots_.emplace_back(&root);
    names_.push_back(root.name());
  }
  // The root `root` goes by `name` from now on.
  void renameRoot(const Object& root, const std::string& name);

 private:
  std::vector<Ref<Object>> roots_;
  std::vector<std::string> names_;
};

// A scene file's text, parsed once and kept: each build of it reads the kept tree, not the
// text. The game's files never change while it runs, and parsing was most of what loading a
// battle interface cost.
class ParsedSceneFile {
 public:
  // Null, with "<fileName>:<line>: not well-formed YAML: ..." in `error`, when the text is not
  // YAML. Whether the file makes a scene is for buildSceneFile to say.
  static std::unique_ptr<const ParsedSceneFile> parse(std::string_view fileName, std::string_view text,
                                                      std::string& error);
  ~ParsedSceneFile();
  ParsedSceneFile(const ParsedSceneFile&) = delete;
  ParsedSceneFile& operator=(const ParsedSceneFile&) = delete;

  const std::string& fileName() const { return fileName_; }
  const scene_file::Node& root() const { return *root_; }

 private:
  ParsedSceneFile(std::string fileName, scene_file::Node root);
  std::string fileName_;
  std::unique_ptr<const scene_file::Node> root_;
};

// How a build finds the files that a file includes ("- include: back_button.yaml"): the
// parsed file of that name, or null with the reason in `error`. The parsed file must live
// as long as the build.
using SceneFileIncluder = std::function<const ParsedSceneFile*(std::string_view fileName, std::string& error)>;

// Builds a parsed scene file into the engine's current scene. A file that names something the
// registry or the file does not know (a component, field, action, picture or object path) is
// refused with nothing of it left in the scene: false, and `error` reads
// "<fileName>:<line>: <what went wrong> \"<the name>\"".
// The tables a file may stamp a repeated element out of ("- stamp: fighters"): each row names
// its values (key, name, ...), rows in the table's order. The program hands them in, since
// what they list (the roster) lies above the engine. Null when there is no table of that name.
using SceneFileRow = std::vector<std::pair<std::string, std::string>>;
using SceneFileTables = std::function<const std::vector<SceneFileRow>*(std::string_view tableName)>;

// A file that includes another needs `includer`, one that stamps needs `tables`; without them
// the include or stamp is refused.
bool buildSceneFile(Engine& engine, const ComponentRegistry& registry, const ParsedSceneFile& file, std::string& error,
                    SceneFileObjects* made = nullptr, const SceneFileIncluder& includer = {},
                    const SceneFileTables& tables = {});

// Parses the scene file `text` and builds it, refusing it as parse and buildSceneFile do.
bool loadSceneFile(Engine& engine, const ComponentRegistry& registry, std::string_view fileName, std::string_view text,
                   std::string& error, SceneFileObjects* made = nullptr, const SceneFileIncluder& includer = {},
                   const SceneFileTables& tables = {});

}  // namespace skarm
