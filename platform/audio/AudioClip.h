#pragma once
// Sound clips synthesised from parameters: assets/sounds/<name>.json holds
//
//   {"duration": 0.25,             seconds
//    "volume": 0.8,                overall gain 0..1
//    "loop": false,                a hint for sources that play it (looped clips fade in/out to loop cleanly)
//    "layers": [                   summed
//      {"wave": "noise" | "sine" | "square" | "triangle" | "saw",
//       "frequency": 440,          Hz at the start ...
//       "frequencyEnd": 220,       ... and at the end of the layer (default: the same)
//       "delay": 0,                seconds before the layer starts
//       "length": 0.2,             seconds (default: to the end of the clip)
//       "attack": 0.005,           seconds of fade-in
//       "decay": 0.2,              seconds to fall to silence after the attack (0: hold to the end)
//       "volume": 1,
//       "lowpass": 0,              Hz, one-pole low-pass (0: off)
//       "tremoloRate": 0, "tremoloDepth": 0}]}   amplitude wobble (Hz, 0..1)
//
// Mono, 16-bit, 44 100 samples per second. Synthesis is deterministic.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mf {

struct AudioClip {
  static constexpr int kSampleRate = 44100;
  std::string name;
  std::vector<int16_t> samples;
  bool loopHint = false;
  float length() const { return float(samples.size()) / kSampleRate; }
  int frequency() const { return kSampleRate; }
};

class AudioClips {
 public:
  // The clip of assets/sounds/<name>.json, synthesised on first use; nullptr
  // (logged once) when missing or invalid.
  static std::shared_ptr<AudioClip> Find(std::string_view name);
  static bool Exists(std::string_view name);
  // Synthesises a definition; throws std::runtime_error with the reason.
  static std::shared_ptr<AudioClip> Synthesise(const std::string& name, const std::string& json);
  static void Register(std::shared_ptr<AudioClip> clip);
};

}  // namespace mf
