// Holds the two sound preferences of the whole game, music and sounds, loaded from the
// store. Its object lives across scene loads; entering its scene again makes a second one,
// which removes itself, so one manager plays the music for the whole run.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace skarm {

class Engine;

class AudioManager : public ComponentOf<AudioManager> {
 public:
  static constexpr const char* kTypeName = "AudioManager";

  Ref<AudioManager> instance;
  // Shared by the whole process, not per object: true from program start until loaded.
  inline static bool music = true;
  inline static bool sounds = true;

  void visitFields(FieldVisitor& v) override;
  void start() override;
  void update() override;
  void onDestroy() override;

  void InitializeManager();
  // Writes both preferences as "True" or "False", saves the store and applies them to the
  // mixer. Needs no manager object.
  static void saveSettings(Engine& engine);
  // The manager keeping the music of this run, if one has started.
  static AudioManager* living();

  // The music loop for a scene: the battle loop in the battles, the menu loop elsewhere.
  static const char* musicFor(const std::string& sceneName);

 private:
  static void apply(Engine& engine);
  std::string musicScene_;  // the scene whose music was last chosen
};

}  // namespace skarm
