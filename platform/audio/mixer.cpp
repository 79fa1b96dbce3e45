/*
 * Keeps clips by name and mixes the current music and the running effects into stereo output. Game
 * calls change the clip table, the music and the voices; mix() reads and advances them under the
 * same lock. Voices and music point into the clip table instead of copying, which works because
 * unordered_map keeps its elements in place when other clips are added.
 */
#include "platform/audio/mixer.h"

#include <algorithm>

namespace skarm {

void Mixer::addClip(const std::string& name, std::vector<float> samples) {
  std::lock_guard lock(mutex_);
  // A replaced clip must not leave a voice reading freed samples.
  const auto old = clips_.find(name);
  if (old != clips_.end()) {
    const std::vector<float>* gone = &old->second;
    std::erase_if(voices_, [gone](const Voice& v) { return v.samples == gone; });
    if (music_ == gone) music_ = nullptr, musicName_.clear();
  }
  std::vector<float>& added = clips_[name] = std::move(samples);
  // Music asked for before its clip was made starts now.
  if (!music_ && !added.empty() && musicName_ == name) {
    music_ = &added;
    musicPosition_ = 0;
  }
}

// Call with mutex_ held: std::mutex is not recursive, so locking here would deadlock. An empty
// clip counts as missing, which keeps mix() from taking a remainder by zero.
const std::vector<float>* Mixer::clip(std::string_view name) const {
  const auto it = clips_.find(std::string(name));
  return it == clips_.end() || it->second.empty() ? nullptr : &it->second;
}

bool Mixer::hasClip(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return clip(name) != nullptr;
}

void Mixer::playMusic(std::string_view name) {
  std::lock_guard lock(mutex_);
  if (musicName_ == name) return;  // playing, or waiting for its clip
  music_ = clip(name);
  musicName_ = std::string(name);
  musicPosition_ = 0;
}

void Mixer::stopMusic() {
  std::lock_guard lock(mutex_);
  music_ = nullptr;
  musicName_.clear();
}

void Mixer::playEffect(std::string_view name, float volume) {
  std::lock_guard lock(mutex_);
  if (!soundsEnabled_ || paused_) return;
  const std::vector<float>* samples = clip(name);
  if (!samples) return;
  // New voices go on the end, so the front one is the oldest; with 16 running, the next effect
  // takes its place.
  if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
  voices_.push_back({samples, 0, volume});
}

void Mixer::setMusicEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  musicEnabled_ = enabled;
}

void Mixer::setSoundsEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  soundsEnabled_ = enabled;
  if (!enabled) voices_.clear();
}

void Mixer::setPaused(bool paused) {
  std::lock_guard lock(mutex_);
  paused_ = paused;
  if (paused) voices_.clear();
}

void Mixer::mix(float* out, int frames) {
  // Silence is written before the pause check, so a paused mixer still fills the whole buffer. A
  // negative count is treated as 0.
  std::fill(out, out + 2 * static_cast<size_t>(std::max(frames, 0)), 0.0f);
  std::lock_guard lock(mutex_);
  if (paused_) return;
  for (int i = 0; i < frames; ++i) {
    float sample = 0;
    if (music_ && musicEnabled_) {
      sample += (*music_)[musicPosition_] * musicVolume;
      musicPosition_ = (musicPosition_ + 1) % music_->size();
    }
    for (Voice& v : voices_)
      if (v.position < v.samples->size()) sample += (*v.samples)[v.position++] * v.volume * effectVolume;
    // Sums can leave the range: two effect samples of 1.0 at volume 1 give 1.6 with effectVolume
    // 0.8, cut here to 1.0.
    sample = std::clamp(sample, -1.0f, 1.0f);
    out[2 * static_cast<size_t>(i)] = sample;
    out[2 * static_cast<size_t>(i) + 1] = sample;
  }
  std::erase_if(voices_, [](const Voice& v) { return v.position >= v.samples->size(); });
}

}  // namespace skarm
