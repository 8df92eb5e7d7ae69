#pragma once
// Device haptics. By default requests go to SDL's haptic API: the first
// haptic device (a phone's vibrator, a rumbling controller) plays each request
// as a rumble; without one they are only recorded. Every request is also kept
// in a short history so that tests and tools can see what was asked for.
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
  // Replaces the SDL device (a phone build's own vibrator; tests). An empty
  // backend only records.
  void SetBackend(Backend backend) {
    backend_ = std::move(backend);
    custom_ = true;
  }
  const std::deque<HapticRequest>& History() const { return history_; }
  void ClearHistory() { history_.clear(); }

 private:
  void Send(HapticRequest r);
  void Rumble(const HapticRequest& r);
  Backend backend_;
  bool custom_ = false;
  bool opened_ = false;
  void* device_ = nullptr;  // SDL_Haptic, open for the whole run
  std::deque<HapticRequest> history_;
};

}  // namespace mf
