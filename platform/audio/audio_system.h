// The game's sound, as an engine system the program installs: the mixer every controller
// plays through, and, in the window build, the sound device that pulls from it. Without a
// device (headless) the mixer is never pulled and nothing is heard.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

  // Makes clips away from the game's frames, so that no frame waits for a sound to be made:
  // on a thread of its own where the platform has threads, else one job after each frame.
  // Each job adds its clips to the mixer. Music asked for before its clip is there starts
  // when the clip arrives; an effect asked for before is not played. A set of jobs is given
  // once per name: asking again with the same name does nothing.
  using ClipJob = std::function<void(Mixer&)>;
  void prepareClips(const std::string& name, std::vector<ClipJob> jobs);
  // Until every job given so far has run: for tests, never for a frame.
  void waitUntilPrepared();
  // For a game that never opens a device (the headless one): nobody hears its clips, so sets
  // asked for from now on are only noted, never made, and the mixer plays nothing.
  void makeNoClips() { makeNoClips_ = true; }

  void onFrameEnd(Engine&) override;

 private:
  bool runOneJob();  // false when there was none to run
  void work();

  Mixer mixer_;
  std::unique_ptr<AudioDevice> device_;
  std::set<std::string, std::less<>> prepared_;
  bool makeNoClips_ = false;
  std::mutex jobsMutex_;
  std::vector<ClipJob> jobs_;  // not yet taken, in order
  bool working_ = false;       // a worker is running and will look at jobs_ again
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

// Plays an effect through the engine's audio system, if it has one.
void playSound(Engine& engine, std::string_view effect, float volume = 1.0f);

}  // namespace skarm
