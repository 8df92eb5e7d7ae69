#include "services/VibrationManager.h"

#include <set>

#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/services/Haptics.h"
#include "platform/ui/MethodRegistry.h"
#include "progress/GameMaster.h"

using namespace mf;

namespace {
// Each bad value once: a gun fires many times a second.
bool FirstTime(const std::string& what) {
  static std::set<std::string> seen;
  return seen.insert(what).second;
}
}  // namespace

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
    case TapticModel::heavy: haptics.OneShot(60, 200); return;
    case TapticModel::medium: haptics.OneShot(40, 170); return;
    case TapticModel::light: haptics.OneShot(20, 140); return;
    case TapticModel::success: wave(20, 170, 40, 140); return;
    case TapticModel::warning: wave(60, 200, 40, 170); return;
    case TapticModel::error: wave(60, 200, 20, 140); return;
  }
  if (FirstTime("#" + std::to_string(int(model))))
    Log::WarningF("vibrate: no pattern numbered ", int(model), "; nothing is felt");
}

void VibrationManager::VibrateNamed(std::string name) {
  if (const auto* names = EnumRegistry::Find(typeid(TapticModel)))
    for (const auto& [n, v] : *names)
      if (n == name) return Vibrate(static_cast<TapticModel>(v));
  if (FirstTime(name)) Log::WarningF("vibrate: no pattern named \"", name, "\"; nothing is felt");
}

void RegisterVibrationTypes() {
  TypeRegistry::Instance().Component<VibrationManager>("VibrationManager");
  MethodRegistry::Register<VibrationManager>("Vibrate", &VibrationManager::VibrateNamed);
}
