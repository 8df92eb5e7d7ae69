/*
 * Records vibration requests and plays them. OneShot and Waveform both go through Send, which
 * copies the request into a history slot, clamps its amplitudes, and then hands that slot to the
 * backend or, if SetBackend was never called, to Rumble. Rumble opens the SDL device on first use
 * and flattens the pattern into one strength and one length.
 */
#include "platform/services/Haptics.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/core/Log.h"

namespace mf {

HapticsService& HapticsService::Instance() {
  static HapticsService s;
  return s;
}

HapticHistory::HapticHistory() {
  // Room for the longest pattern the game plays: every request then fits.
  constexpr size_t kEntries = 4;
  for (HapticRequest& r : slots_) {
    r.timingsMs.reserve(kEntries);
    r.amplitudes.reserve(kEntries);
  }
}

HapticRequest& HapticHistory::Push() {
  if (count_ < kCapacity) return slots_[(first_ + count_++) % kCapacity];
  // When full, the oldest slot becomes the newest: with first_ at 0, slot 0 is returned and first_
  // moves to 1, so index 63 reads (1 + 63) % 64 = 0.
  HapticRequest& oldest = slots_[first_];
  first_ = (first_ + 1) % kCapacity;
  return oldest;
}

void HapticsService::Send(const int64_t* timingsMs, const int* amplitudes, size_t count, int repeat) {
  HapticRequest& r = history_.Push();
  r.timingsMs.assign(timingsMs, timingsMs + count);
  r.amplitudes.assign(amplitudes, amplitudes + count);
  r.repeat = repeat;
  for (int& a : r.amplitudes) a = std::clamp(a, 1, 255);
  if (custom_) {
    if (backend_) backend_(r);
  } else {
    Rumble(r);
  }
}

// SDL rumbles at one strength: a waveform plays as its duration-weighted
// mean amplitude over its whole length.
void HapticsService::Rumble(const HapticRequest& r) {
  if (!opened_) {
    // Set before the attempt, so a machine without a device is probed once and not at each
    // request.
    opened_ = true;
    // Most desktops have none: that is no news worth a line.
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0 || SDL_NumHaptics() < 1) return;
    SDL_Haptic* h = SDL_HapticOpen(0);
    if (h && SDL_HapticRumbleInit(h) != 0) {
      SDL_HapticClose(h);
      h = nullptr;
    }
    if (!h) {
      Log::InfoF("haptics: the haptic device gives no rumble (", SDL_GetError(), "); vibrations are not felt");
      return;
    }
    device_ = h;
  }
  if (!device_) return;
  int64_t total = 0;
  double weighted = 0;
  for (size_t i = 0; i < r.timingsMs.size() && i < r.amplitudes.size(); ++i) {
    total += std::max<int64_t>(r.timingsMs[i], 0);
    weighted += double(std::max<int64_t>(r.timingsMs[i], 0)) * r.amplitudes[i];
  }
  // Nothing to play, and the division below needs a total above 0.
  if (total <= 0) return;
  // 100 ms at 255 and 300 ms at 51 give 40800 / 400 = 102, a strength of 0.4.
  float strength = float(weighted / double(total) / 255.0);
  SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(device_), strength, Uint32(std::min<int64_t>(total, 10000)));
}

void HapticsService::OneShot(int64_t ms, int amplitude) { Send(&ms, &amplitude, 1, -1); }

void HapticsService::Waveform(const int64_t* timingsMs, const int* amplitudes, size_t count, int repeat) {
  Send(timingsMs, amplitudes, count, repeat);
}

}  // namespace mf
