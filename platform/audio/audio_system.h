// The game's sound, as an engine system the program installs: the mixer every controller
// plays through, and, in the window build, the sound device that pulls from it. Without a
// device (headless) the mixer is never pulled and nothing is heard.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/mixer.h"
#include "platform/engine/engine.h"

namespace skarm {

class AudioDevice;

class AudioSystem : public EngineSystem {
 public:
  AudioSystem();
  ~AudioSystem() override;

  Mixer& mixer() { return mixer_; }
  // Opens the sound device; false with `error` when there is none (the game plays on mute).
  bool openDevice(std::string& error);
  bool hasDevice() const { return device_ != nullptr; }
  // Stops and resumes the device, for a game that leaves the screen.
  void setPaused(bool paused);

 private:
  Mixer mixer_;
  std::unique_ptr<AudioDevice> device_;
};

// Plays an effect through the engine's audio system, if it has one.
void playSound(Engine& engine, std::string_view effect, float volume = 1.0f);

}  // namespace skarm
