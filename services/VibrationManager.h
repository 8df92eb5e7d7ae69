#pragma once
// Turns a haptic pattern name into a vibration, honouring the player's setting.
#include <array>
#include <cstdint>

#include "platform/core/Component.h"
#include "progress/Enums.h"

class VibrationManager : public mf::Behaviour {
 public:
  static inline VibrationManager* _instance = nullptr;

  void Awake() override { _instance = this; }
  void OnDestroy() override {
    if (_instance == this) _instance = nullptr;
  }
  void Vibrate(TapticModel model);

 private:
  // Reused for every two-segment pattern.
  std::array<int64_t, 2> timing{};
  std::array<int, 2> amp{};
};

void RegisterVibrationTypes();
