// The music and sounds switches of the settings screen: each flips its preference of the
// audio manager, stores both through AudioManager::saveSettings and shows the new state.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace skarm {

class Text;

class SoundSwitches : public ComponentOf<SoundSwitches> {
 public:
  static constexpr const char* kTypeName = "SoundSwitches";

  Ref<Text> musicLabel, soundsLabel;

  void visitFields(FieldVisitor& v) override;
  void start() override;

  void switchMusic();
  void switchSounds();

 private:
  void showLabels();
};

}  // namespace skarm
