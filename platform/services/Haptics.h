#pragma once
// Device haptics. On desktop a connected game controller rumbles (the window
// host installs that backend); every request is also kept in a short history
// so that tests and tools can see what was asked for.
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace mf {

struct HapticRequest {
  std::vector<int64_t> timingsMs;  // one entry for a one-shot
  std::vector<int> amplitudes;     // 1..255
  int repeat = -1;                 // -1: no repeat
};

class HapticsService {
 public:
  using Backend = std::function<void(const HapticRequest&)>;
  static HapticsService& Instance();

  void OneShot(int64_t milliseconds, int amplitude);
  void Waveform(const int64_t* timingsMs, const int* amplitudes, size_t count, int repeat);
  void SetBackend(Backend backend) { backend_ = std::move(backend); }
  const std::deque<HapticRequest>& History() const { return history_; }
  void ClearHistory() { history_.clear(); }

 private:
  void Send(HapticRequest r);
  Backend backend_;
  std::deque<HapticRequest> history_;
};

}  // namespace mf
