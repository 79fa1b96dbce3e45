// The SDL sound device, pulling stereo floats from a mixer on SDL's audio thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace skarm {

class Mixer;

class AudioDevice {
 public:
  static std::unique_ptr<AudioDevice> open(Mixer& mixer, std::string& error);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  void setPaused(bool paused);

 private:
  AudioDevice(Mixer& mixer) : mixer_(mixer) {}
  static void pull(void* self, uint8_t* stream, int bytes);

  Mixer& mixer_;
  uint32_t id_ = 0;
  bool ownsSubsystem_ = false;
};

}  // namespace skarm
