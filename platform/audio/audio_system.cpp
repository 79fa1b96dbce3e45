#include "platform/audio/audio_system.h"

#include "platform/audio/audio_device.h"

namespace skarm {

namespace {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;  // a page without threads makes its clips between frames
#else
constexpr bool kThreads = true;
#endif

}  // namespace

AudioSystem::AudioSystem() = default;

AudioSystem::~AudioSystem() {
  // Clips not yet made are not worth waiting for; the one being made is finished first.
  stop_ = true;
  if (worker_.joinable()) worker_.join();
  // The device stops pulling (its member goes first) before the mixer goes.
}

bool AudioSystem::openDevice(std::string& error) {
  if (device_) return true;
  device_ = AudioDevice::open(mixer_, error);
  return device_ != nullptr;
}

void AudioSystem::setPaused(bool paused) {
  mixer_.setPaused(paused);
  if (device_) device_->setPaused(paused);
}

void AudioSystem::prepareClips(const std::string& name, std::vector<ClipJob> jobs) {
  if (!prepared_.insert(name).second || makeNoClips_) return;
  std::lock_guard lock(jobsMutex_);
  for (auto& job : jobs) jobs_.push_back(std::move(job));
  if (!kThreads || working_ || jobs_.empty()) return;
  // The last worker has seen an empty list and ended (or there was none): a new one.
  if (worker_.joinable()) worker_.join();
  working_ = true;
  worker_ = std::thread([this] { work(); });
}

bool AudioSystem::runOneJob() {
  ClipJob job;
  {
    std::lock_guard lock(jobsMutex_);
    if (jobs_.empty() || stop_) {
      working_ = false;
      return false;
    }
    job = std::move(jobs_.front());
    jobs_.erase(jobs_.begin());
  }
  job(mixer_);
  return true;
}

void AudioSystem::work() {
  while (runOneJob()) {
  }
}

void AudioSystem::onFrameEnd(Engine&) {
  if (!kThreads) runOneJob();
}

void AudioSystem::waitUntilPrepared() {
  if (!kThreads) work();
  if (worker_.joinable()) worker_.join();
}

void playSound(Engine& engine, std::string_view effect, float volume) {
  if (AudioSystem* audio = engine.system<AudioSystem>()) audio->mixer().playEffect(effect, volume);
}

}  // namespace skarm
