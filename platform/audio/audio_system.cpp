#include "platform/audio/audio_system.h"

#include "platform/audio/audio_device.h"

namespace skarm {

AudioSystem::AudioSystem() = default;
AudioSystem::~AudioSystem() = default;  // the device stops pulling before the mixer goes

bool AudioSystem::openDevice(std::string& error) {
  if (device_) return true;
  device_ = AudioDevice::open(mixer_, error);
  return device_ != nullptr;
}

void AudioSystem::setPaused(bool paused) {
  mixer_.setPaused(paused);
  if (device_) device_->setPaused(paused);
}

void playSound(Engine& engine, std::string_view effect, float volume) {
  if (AudioSystem* audio = engine.system<AudioSystem>()) audio->mixer().playEffect(effect, volume);
}

}  // namespace skarm
