#include "platform/audio/audio_device.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/audio/mixer.h"

namespace skarm {

#ifdef __EMSCRIPTEN__
namespace {
// The page's Web Audio context pauses with the device (browser_audio.js): a paused SDL device
// only feeds it silence.
// clang-format off
EM_JS(void, skarm_pause_audio_context, (int paused), { skarmPauseAudioContext(paused); });
// clang-format on
}  // namespace
#endif

std::unique_ptr<AudioDevice> AudioDevice::open(Mixer& mixer, std::string& error) {
  std::unique_ptr<AudioDevice> device(new AudioDevice(mixer));
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = std::string("no sound device: ") + SDL_GetError();
      return nullptr;
    }
    device->ownsSubsystem_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = Mixer::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;  // about 23 ms: short enough for a button's click to feel at once
  want.callback = &AudioDevice::pull;
  want.userdata = device.get();
  SDL_AudioSpec have{};
  device->id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device->id_ == 0) {
    error = std::string("no sound device: ") + SDL_GetError();
    return nullptr;  // the destructor gives the subsystem back
  }
  SDL_PauseAudioDevice(device->id_, 0);
  return device;
}

AudioDevice::~AudioDevice() {
  if (id_ != 0) SDL_CloseAudioDevice(id_);
  if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::setPaused(bool paused) {
  if (id_ == 0) return;
  SDL_PauseAudioDevice(id_, paused ? 1 : 0);
#ifdef __EMSCRIPTEN__
  skarm_pause_audio_context(paused ? 1 : 0);
#endif
}

void AudioDevice::pull(void* self, uint8_t* stream, int bytes) {
  auto* device = static_cast<AudioDevice*>(self);
  device->mixer_.mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

}  // namespace skarm
