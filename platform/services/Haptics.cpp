#include "platform/services/Haptics.h"

#include <algorithm>

namespace mf {

HapticsService& HapticsService::Instance() {
  static HapticsService s;
  return s;
}

void HapticsService::Send(HapticRequest r) {
  for (int& a : r.amplitudes) a = std::clamp(a, 1, 255);
  if (backend_) backend_(r);
  history_.push_back(std::move(r));
  if (history_.size() > 64) history_.pop_front();
}

void HapticsService::OneShot(int64_t ms, int amplitude) { Send({{ms}, {amplitude}, -1}); }

void HapticsService::Waveform(const int64_t* timingsMs, const int* amplitudes, size_t count, int repeat) {
  HapticRequest r;
  r.timingsMs.assign(timingsMs, timingsMs + count);
  r.amplitudes.assign(amplitudes, amplitudes + count);
  r.repeat = repeat;
  Send(std::move(r));
}

}  // namespace mf
