#include "services/VibrationManager.h"

#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/services/Haptics.h"
#include "progress/GameMaster.h"

using namespace mf;

void VibrationManager::Vibrate(TapticModel model) {
  if (!GameMaster::vibration) return;
  Log::Info("vibrate");
  auto& haptics = HapticsService::Instance();
  auto wave = [&](int64_t t0, int a0, int64_t t1, int a1) {
    timing = {t0, t1};
    amp = {a0, a1};
    haptics.Waveform(timing.data(), amp.data(), 2, -1);
  };
  switch (model) {
    case TapticModel::heavy: haptics.OneShot(60, 200); break;
    case TapticModel::medium: haptics.OneShot(40, 170); break;
    case TapticModel::light: haptics.OneShot(20, 140); break;
    case TapticModel::success: wave(20, 170, 40, 140); break;
    case TapticModel::warning: wave(60, 200, 40, 170); break;
    case TapticModel::error: wave(60, 200, 20, 140); break;
  }
}

void RegisterVibrationTypes() { TypeRegistry::Instance().Component<VibrationManager>("VibrationManager"); }
