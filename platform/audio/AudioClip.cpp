#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace mf {

namespace {

constexpr float kTwoPi = 6.28318530718f;

struct Layer {
  std::string wave = "sine";
  float frequency = 440, frequencyEnd = -1;
  float delay = 0, length = -1, attack = 0.005f, decay = 0, volume = 1, lowpass = 0;
  float tremoloRate = 0, tremoloDepth = 0;
};

float Number(const nlohmann::json& j, const char* key, float fallback, const std::string& where, float lo, float hi) {
  if (!j.contains(key)) return fallback;
  const auto& v = j[key];
  if (!v.is_number()) throw std::runtime_error(where + "\"" + key + "\" must be a number");
  float f = v.get<float>();
  if (!(f >= lo && f <= hi))
    throw std::runtime_error(where + "\"" + key + "\" must lie in " + std::to_string(lo) + ".." + std::to_string(hi));
  return f;
}

uint32_t Hash(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h ? h : 1;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClips::Synthesise(const std::string& name, const std::string& text) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text, nullptr, true, true);
  } catch (const nlohmann::json::parse_error& e) {
    throw std::runtime_error(std::string("not valid JSON: ") + e.what());
  }
  if (!j.is_object()) throw std::runtime_error("expected an object");
  for (auto& [k, v] : j.items())
    if (k != "duration" && k != "volume" && k != "loop" && k != "layers")
      throw std::runtime_error("unknown key \"" + k + "\" (duration, volume, loop, layers)");
  const float duration = Number(j, "duration", -1, "", 0.001f, 30);
  if (duration < 0) throw std::runtime_error("\"duration\" is missing");
  const float master = Number(j, "volume", 1, "", 0, 1);
  if (!j.contains("layers") || !j["layers"].is_array() || j["layers"].empty())
    throw std::runtime_error("\"layers\" must be a non-empty list");

  std::vector<Layer> layers;
  for (size_t i = 0; i < j["layers"].size(); ++i) {
    const auto& lj = j["layers"][i];
    std::string where = "layers/" + std::to_string(i) + ": ";
    if (!lj.is_object()) throw std::runtime_error(where + "expected an object");
    Layer l;
    if (lj.contains("wave")) {
      if (!lj["wave"].is_string()) throw std::runtime_error(where + "\"wave\" must be a name");
      l.wave = lj["wave"].get<std::string>();
      if (l.wave != "noise" && l.wave != "sine" && l.wave != "square" && l.wave != "triangle" && l.wave != "saw")
        throw std::runtime_error(where + "unknown wave \"" + l.wave + "\" (noise, sine, square, triangle, saw)");
    }
    for (auto& [k, v] : lj.items()) {
      static const char* known[] = {"wave",  "frequency", "frequencyEnd", "delay",       "length",      "attack",
                                    "decay", "volume",    "lowpass",      "tremoloRate", "tremoloDepth"};
      if (std::none_of(std::begin(known), std::end(known), [&](const char* n) { return k == n; }))
        throw std::runtime_error(where + "unknown key \"" + k + "\"");
    }
    l.frequency = Number(lj, "frequency", l.frequency, where, 0, 20000);
    l.frequencyEnd = Number(lj, "frequencyEnd", l.frequency, where, 0, 20000);
    l.delay = Number(lj, "delay", 0, where, 0, 30);
    l.length = Number(lj, "length", duration - l.delay, where, 0, 30);
    l.attack = Number(lj, "attack", l.attack, where, 0, 30);
    l.decay = Number(lj, "decay", 0, where, 0, 30);
    l.volume = Number(lj, "volume", 1, where, 0, 4);
    l.lowpass = Number(lj, "lowpass", 0, where, 0, 22050);
    l.tremoloRate = Number(lj, "tremoloRate", 0, where, 0, 200);
    l.tremoloDepth = Number(lj, "tremoloDepth", 0, where, 0, 1);
    layers.push_back(l);
  }

  const int rate = AudioClip::kSampleRate;
  const size_t n = size_t(std::ceil(duration * rate));
  std::vector<float> mix(n, 0.f);
  uint32_t noise = Hash(name);
  for (const Layer& l : layers) {
    size_t start = size_t(l.delay * rate), count = size_t(l.length * rate);
    float phase = 0, filtered = 0;
    const float alpha = l.lowpass > 0 ? 1 - std::exp(-kTwoPi * l.lowpass / rate) : 1;
    for (size_t k = 0; k < count && start + k < n; ++k) {
      float t = float(k) / rate;
      float u = l.length > 0 ? t / l.length : 0;
      float f = l.frequency + (l.frequencyEnd - l.frequency) * u;
      phase += f / rate;
      phase -= std::floor(phase);
      float s;
      if (l.wave == "sine") s = std::sin(kTwoPi * phase);
      else if (l.wave == "square") s = phase < 0.5f ? 1.f : -1.f;
      else if (l.wave == "triangle") s = 4 * std::abs(phase - 0.5f) - 1;
      else if (l.wave == "saw") s = 2 * phase - 1;
      else {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        s = float(noise & 0xFFFF) / 32767.5f - 1.f;
      }
      filtered += alpha * (s - filtered);
      float env = l.attack > 0 ? std::min(1.f, t / l.attack) : 1.f;
      if (l.decay > 0) env *= std::max(0.f, 1.f - std::max(0.f, t - l.attack) / l.decay);
      if (l.tremoloRate > 0) env *= 1 - l.tremoloDepth * 0.5f * (1 + std::sin(kTwoPi * l.tremoloRate * t));
      mix[start + k] += filtered * env * l.volume;
    }
  }
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->loopHint = j.value("loop", false);
  clip->samples.resize(n);
  // A few milliseconds of fade at both ends: no clicks when clips start, stop or loop.
  const size_t fade = std::min<size_t>(n / 4, size_t(0.004f * rate));
  for (size_t k = 0; k < n; ++k) {
    float g = master;
    if (fade && k < fade) g *= float(k) / fade;
    if (fade && n - 1 - k < fade) g *= float(n - 1 - k) / fade;
    clip->samples[k] = int16_t(std::lround(std::clamp(mix[k] * g, -1.f, 1.f) * 32767));
  }
  return clip;
}

namespace {
struct ClipState {
  std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips;
  std::map<std::string, bool, std::less<>> failed;
};
ClipState& State() {
  static ClipState s;
  return s;
}
std::filesystem::path PathOf(std::string_view name) {
  return Assets::Folder() / "sounds" / (std::string(name) + ".json");
}
}  // namespace

std::shared_ptr<AudioClip> AudioClips::Find(std::string_view name) {
  auto& s = State();
  if (auto it = s.clips.find(name); it != s.clips.end()) return it->second;
  if (s.failed.count(name)) return nullptr;
  auto path = PathOf(name);
  std::ifstream in(path);
  if (!in) {
    Log::ErrorF("sound \"", name, "\": no file ", path.string());
    s.failed[std::string(name)] = true;
    return nullptr;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    auto clip = Synthesise(std::string(name), ss.str());
    s.clips[std::string(name)] = clip;
    return clip;
  } catch (const std::exception& e) {
    Log::ErrorF(path.string(), ": ", e.what(), "; the sound is silent");
    s.failed[std::string(name)] = true;
    return nullptr;
  }
}

bool AudioClips::Exists(std::string_view name) {
  if (State().clips.count(name)) return true;
  std::error_code ec;
  return std::filesystem::is_regular_file(PathOf(name), ec);
}

void AudioClips::Register(std::shared_ptr<AudioClip> clip) {
  if (clip) State().clips[clip->name] = std::move(clip);
}

}  // namespace mf
