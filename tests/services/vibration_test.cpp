#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/Haptics.h"
#include "progress/GameMaster.h"
#include "services/VibrationManager.h"

using namespace mf;

namespace {

TEST(VibrationManagerTest, PatternsFollowTheModelAndTheSetting) {
  struct Case {
    TapticModel model;
    std::vector<int64_t> timings;
    std::vector<int> amps;
  };
  const Case cases[] = {
      {TapticModel::heavy, {60}, {200}},         {TapticModel::medium, {40}, {170}},
      {TapticModel::light, {20}, {140}},         {TapticModel::success, {20, 40}, {170, 140}},
      {TapticModel::warning, {60, 40}, {200, 170}}, {TapticModel::error, {60, 20}, {200, 140}},
  };
  Engine engine;
  auto* vm = engine.CreateGameObject("Vibration")->AddComponent<VibrationManager>();
  auto& h = HapticsService::Instance();
  GameMaster::vibration = true;
  for (auto& c : cases) {
    h.ClearHistory();
    LogCapture log;
    vm->Vibrate(c.model);
    ASSERT_EQ(h.History().size(), 1u);
    EXPECT_EQ(h.History()[0].timingsMs, c.timings);
    EXPECT_EQ(h.History()[0].amplitudes, c.amps);
    EXPECT_EQ(h.History()[0].repeat, -1);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"vibrate"});
  }
  GameMaster::vibration = false;
  h.ClearHistory();
  LogCapture log;
  vm->Vibrate(TapticModel::heavy);
  EXPECT_TRUE(h.History().empty());
  EXPECT_TRUE(log.Lines().empty()) << "no vibration and no log line when the setting is off";
  GameMaster::vibration = true;
}

TEST(VibrationManagerTest, AnUnknownPatternIsLoggedOnceAndNothingIsFelt) {
  RegisterGameEnums();
  Engine engine;
  auto* vm = engine.CreateGameObject("Vibration")->AddComponent<VibrationManager>();
  auto& h = HapticsService::Instance();
  GameMaster::vibration = true;
  h.ClearHistory();
  LogCapture log;
  for (int i = 0; i < 2; ++i) {
    vm->Vibrate(static_cast<TapticModel>(9));
    vm->VibrateNamed("thud");
  }
  EXPECT_TRUE(h.History().empty());
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"vibrate", "vibrate: no pattern numbered 9; nothing is felt",
                                                   "vibrate: no pattern named \"thud\"; nothing is felt", "vibrate"}));
  vm->VibrateNamed("medium");
  ASSERT_EQ(h.History().size(), 1u);
  EXPECT_EQ(h.History()[0].timingsMs, std::vector<int64_t>{40});
}

}  // namespace
