// A small mixer of our own: named mono clips, one music loop and any number of effects at
// once, mixed into interleaved stereo floats. The sound device pulls from it on its own
// thread while the game calls it from the main thread, so every call takes the one lock.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace skarm {

class Mixer {
 public:
  static constexpr int kSampleRate = 44100;
  // More effects than this at once drop the oldest: a burst of hits stays a burst, not a roar.
  static constexpr size_t kMaxVoices = 16;

  // Clips are mono samples in -1..1 at kSampleRate. Adding a name again replaces it.
  void addClip(const std::string& name, std::vector<float> samples);
  bool hasClip(std::string_view name) const;

  // Loops `name` from its start; the same loop asked for again keeps playing where it is.
  // A name without a clip yet is silence until a clip of that name is added, which then
  // starts.
  void playMusic(std::string_view name);
  void stopMusic();
  void playEffect(std::string_view name, float volume = 1.0f);

  // A switched-off part is silent at once and stays silent; effects asked for meanwhile are
  // not kept for later.
  void setMusicEnabled(bool enabled);
  void setSoundsEnabled(bool enabled);
  // Pausing silences everything and holds the music where it is.
  void setPaused(bool paused);

  // Writes `frames` stereo frames (2 floats each) into `out`, overwriting it.
  void mix(float* out, int frames);

  float musicVolume = 0.45f;
  float effectVolume = 0.8f;

 private:
  struct Voice {
    const std::vector<float>* samples;
    size_t position;
    float volume;
  };
  const std::vector<float>* clip(std::string_view name) const;

  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::vector<float>> clips_;
  std::string musicName_;
  const std::vector<float>* music_ = nullptr;
  size_t musicPosition_ = 0;
  std::vector<Voice> voices_;
  bool musicEnabled_ = true;
  bool soundsEnabled_ = true;
  bool paused_ = false;
};

}  // namespace skarm
