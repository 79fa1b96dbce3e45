#include "menu/sound_design.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/audio/mixer.h"

namespace skarm {

namespace {

constexpr float kRate = static_cast<float>(Mixer::kSampleRate);
constexpr float kTwoPi = 6.2831853f;

float noteHz(int semitonesFromA4) { return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f); }

// A sine wave stepped one sample at a time by multiplications alone: a call of the game's
// exact sine for every sample made seconds of music cost half a second. A sample's step of
// an audible tone is a small angle, where a few terms of the series are exact to the last
// bit a sound can show.
struct Phasor {
  double s = 0, c = 1;  // the sine and cosine of the phase
  void turn(double angle) {
    const double a2 = angle * angle;
    const double sn = angle * (1 - a2 / 6 * (1 - a2 / 20 * (1 - a2 / 42)));
    const double cs = 1 - a2 / 2 * (1 - a2 / 12 * (1 - a2 / 30 * (1 - a2 / 56)));
    const double turned = s * cs + c * sn;
    c = c * cs - s * sn;
    s = turned;
  }
};

// A plucked note: a sine with a touch of its octave, quick attack, exponential fall.
void pluck(std::vector<float>& out, float startSeconds, float seconds, float hz, float volume, float decay) {
  const size_t start = static_cast<size_t>(startSeconds * kRate);
  const size_t length = static_cast<size_t>(seconds * kRate);
  const double step = static_cast<double>(kTwoPi) * hz / kRate;
  const double fall = std::exp(-static_cast<double>(decay) / kRate);
  Phasor wave;
  double envelope = 1;
  for (size_t i = 0; i < length && start + i < out.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const double attack = std::min(1.0f, t * 200.0f);
    const double sample = wave.s + 0.3 * (2 * wave.s * wave.c);  // sin 2x = 2 sin x cos x
    out[start + i] += static_cast<float>(sample * attack * envelope * volume);
    wave.turn(step);
    envelope *= fall;
  }
}

// A short drum: a falling sine for the kick, or noise for the snare and hat.
void drum(std::vector<float>& out, float startSeconds, bool kick, float volume, uint32_t& noise) {
  const size_t start = static_cast<size_t>(startSeconds * kRate);
  const size_t length = static_cast<size_t>((kick ? 0.25f : 0.12f) * kRate);
  Phasor wave;
  for (size_t i = 0; i < length && start + i < out.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    float s;
    if (kick) {
      wave.turn(kTwoPi * (50.0f + 120.0f * std::exp(-t * 30.0f)) / kRate);
      s = static_cast<float>(wave.s) * std::exp(-t * 12.0f);
    } else {
      noise = noise * 1664525u + 1013904223u;
      s = (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f) * std::exp(-t * 35.0f);
    }
    out[start + i] += s * volume;
  }
}

// Four bars of a major progression at an easy pace, bass, chords and a small tune.
std::vector<float> menuLoop() {
  const float beat = 0.5f;  // 120 beats a minute
  std::vector<float> out(static_cast<size_t>(16 * beat * kRate), 0.0f);
  const int roots[4] = {-9, -4, -2, -7};  // C, F, G and D, in semitones from A4
  const int melody[16] = {3, 7, 10, 7, 8, 12, 8, 5, 10, 14, 10, 7, 5, 8, 12, 15};
  for (int bar = 0; bar < 4; ++bar) {
    const int root = roots[bar];
    for (int b = 0; b < 4; ++b) {
      const float at = static_cast<float>(bar * 4 + b) * beat;
      pluck(out, at, beat * 1.5f, noteHz(root - 12), 0.35f, 4.0f);
      pluck(out, at, beat, noteHz(root + 4), 0.12f, 5.0f);
      pluck(out, at, beat, noteHz(root + 7), 0.12f, 5.0f);
      pluck(out, at + beat / 2, beat, noteHz(melody[bar * 4 + b] - 3), 0.22f, 6.0f);
    }
  }
  return out;
}

// Faster, in minor, with drums under it.
std::vector<float> battleLoop() {
  const float beat = 60.0f / 140.0f;
  std::vector<float> out(static_cast<size_t>(16 * beat * kRate), 0.0f);
  const int roots[4] = {-12, -12, -16, -14};  // A, A, F, G
  uint32_t noise = 12345;
  for (int bar = 0; bar < 4; ++bar) {
    for (int b = 0; b < 4; ++b) {
      const float at = static_cast<float>(bar * 4 + b) * beat;
      drum(out, at, b % 2 == 0, 0.5f, noise);
      drum(out, at + beat / 2, false, 0.15f, noise);
      for (int eighth = 0; eighth < 2; ++eighth)
        pluck(out, at + static_cast<float>(eighth) * beat / 2, beat / 2, noteHz(roots[bar] - 12), 0.3f, 8.0f);
      pluck(out, at, beat, noteHz(roots[bar] + (b % 2 ? 7 : 3)), 0.14f, 6.0f);
    }
  }
  return out;
}

std::vector<float> sweep(float seconds, float fromHz, float toHz, float decay) {
  std::vector<float> out(static_cast<size_t>(seconds * kRate));
  Phasor wave;
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float hz = fromHz + (toHz - fromHz) * t / seconds;
    wave.turn(kTwoPi * hz / kRate);
    out[i] = static_cast<float>(wave.s) * std::exp(-t * decay) * std::min(1.0f, t * 400.0f);
  }
  return out;
}

std::vector<float> notes(std::initializer_list<int> semitones, float step, float decay) {
  std::vector<float> out(static_cast<size_t>((static_cast<float>(semitones.size()) * step + 0.4f) * kRate), 0.0f);
  float at = 0;
  for (int s : semitones) {
    pluck(out, at, step + 0.4f, noteHz(s), 0.5f, decay);
    at += step;
  }
  return out;
}

std::vector<float> thud() {
  std::vector<float> out(static_cast<size_t>(0.2f * kRate), 0.0f);
  uint32_t noise = 777;
  drum(out, 0, true, 0.8f, noise);
  drum(out, 0, false, 0.4f, noise);
  return out;
}

}  // namespace

std::vector<std::function<void(Mixer&)>> soundDesignJobs() {
  using Make = std::vector<float> (*)();
  auto job = [](const char* name, Make make) { return [name, make](Mixer& m) { m.addClip(name, make()); }; };
  // The menu's loop first: it is the first sound a player hears.
  return {job(sounds::MenuMusic, menuLoop),
          job(sounds::ButtonPress, [] { return sweep(0.06f, 900, 1300, 40); }),
          job(sounds::BattleMusic, battleLoop),
          job(sounds::Attack, [] { return sweep(0.18f, 700, 200, 14); }),
          job(sounds::Hit, thud),
          job(sounds::Coin,
              [] {
                return notes({15, 22}, 0.07f, 12);
              }),
          job(sounds::Gem,
              [] {
                return notes({19, 24, 27}, 0.06f, 10);
              }),
          job(sounds::BoxOpen,
              [] {
                return notes({3, 7, 10, 15}, 0.08f, 6);
              }),
          job(sounds::Win,
              [] {
                return notes({3, 7, 10, 15, 19}, 0.14f, 3);
              }),
          job(sounds::Loss, [] {
            return notes({3, -2, -6, -9}, 0.22f, 3);
          })};
}

void loadSoundDesign(Mixer& mixer) {
  if (mixer.hasClip(sounds::MenuMusic)) return;
  for (const auto& make : soundDesignJobs()) make(mixer);
}

}  // namespace skarm
