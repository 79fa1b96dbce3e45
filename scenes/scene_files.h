// The scene files the game ships (scenes/files/*.yaml, built into the binary), and the one
// line that makes a scene of one:
//
//   registerSceneFile(engine, registry, "LoadingScene", "loading.yaml");
//
// docs/scene-files.md describes the format.
#pragma once

#include <optional>

#include <string>
#include <string_view>
#include <vector>
#include "platform/scene_file/scene_file.h"

namespace skarm {

class ComponentRegistry;
class Engine;

struct EmbeddedSceneFile {
  std::string_view name;  // "loading.yaml"; a piece that files include: "pieces/back_button.yaml"
  std::string_view text;
};

// Every shipped scene file, in file-name order.
const std::vector<EmbeddedSceneFile>& embeddedSceneFiles();
std::optional<std::string_view> sceneFileText(std::string_view fileName);

// Finds the shipped files that a file includes, each parsed once and kept.
const SceneFileIncluder& shippedSceneFiles();
// Parses a shipped file ahead of its first load, on the calling thread (any thread): that load
// then builds from the kept parse, or waits for this one if it is still under way.
void parseShippedSceneFileAhead(std::string_view fileName);

// The tables shipped files stamp from, both in the order the choosing screens show
// characters (core/roster's screenOrder). "fighters": every playable fighter, with key (the
// stored flag key: Tikk), name (as shown: TIKK), select and variantSelect (the menu actions
// that choose it and its variant; the latter empty for most), icon (its picture: the profile
// icon where it has one, else its portrait), starter (true for the one every player owns) and
// choice (its button's field on the choice screen; empty for the starter, who is always
// shown). "icons": every profile icon, with key (the stored icon value), name (as shown),
// picture, action (the icon screen's action that chooses it) and menuField (the menu's
// picture field for it).
const SceneFileTables& shippedSceneTables();

// Registers the scene `sceneName` as the content of the shipped file `fileName`. The
// registry must outlive the engine. A file the loader refuses leaves the scene empty, with
// the loader's message in the engine's error log.
void registerSceneFile(Engine& engine, const ComponentRegistry& registry, std::string sceneName, std::string fileName);

// For builders that add generated content to a fixed part: builds the shipped file into the
// scene being built. False, with the message in the error log, when it is refused.
bool loadShippedSceneFile(Engine& engine, const ComponentRegistry& registry, std::string_view fileName,
                          SceneFileObjects* made = nullptr);

// The look library's pictures by name, for ComponentRegistry::setPictures.
void useLookPictures(ComponentRegistry& registry);

}  // namespace skarm
