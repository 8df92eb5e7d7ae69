#pragma once
// Turns a haptic pattern name into a vibration, honouring the player's setting.
#include <array>
#include <cstdint>
#include <string>

#include "game/Enums.h"
#include "game/Singleton.h"
#include "platform/core/Component.h"

class VibrationManager : public Singleton<VibrationManager> {
 public:
  static inline VibrationManager* _instance = nullptr;

  void Vibrate(TapticModel model);
  // By the pattern's content name ("medium"), for buttons; an unknown name
  // is logged once and does nothing.
  void VibrateNamed(std::string name);

 private:
  // Reused for every two-segment pattern.
  std::array<int64_t, 2> timing{};
  std::array<int, 2> amp{};
};

void RegisterVibrationTypes();
