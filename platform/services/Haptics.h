#pragma once
// Device haptics. By default requests go to SDL's haptic API: the first
// haptic device (a phone's vibrator, a rumbling controller) plays each request
// as a rumble; without one they are only recorded. Every request is also kept
// in a short history so that tests and tools can see what was asked for.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace mf {

struct HapticRequest {
  std::vector<int64_t> timingsMs;  // one entry for a one-shot
  std::vector<int> amplitudes;     // 1..255
  int repeat = -1;                 // -1: no repeat
};

// The last requests, oldest first. A ring of kept requests: a gun asks for one
// per shot, and recording it allocates nothing once the slots hold it.
class HapticHistory {
 public:
  static constexpr size_t kCapacity = 64;
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const HapticRequest& operator[](size_t i) const { return slots_[(first_ + i) % kCapacity]; }

 private:
  friend class HapticsService;
  HapticHistory();
  // The slot for a new request: after the newest, over the oldest when full.
  HapticRequest& Push();
  void Clear() { first_ = count_ = 0; }
  std::array<HapticRequest, kCapacity> slots_;
  size_t first_ = 0, count_ = 0;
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
  const HapticHistory& History() const { return history_; }
  void ClearHistory() { history_.Clear(); }

 private:
  void Send(const int64_t* timingsMs, const int* amplitudes, size_t count, int repeat);
  void Rumble(const HapticRequest& r);
  Backend backend_;
  bool custom_ = false;
  bool opened_ = false;
  void* device_ = nullptr;  // SDL_Haptic, open for the whole run
  HapticHistory history_;
};

}  // namespace mf
