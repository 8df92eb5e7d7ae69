#include <gtest/gtest.h>

#include "platform/app/Host.h"
#include "platform/app/StateHash.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/input/InputTimeline.h"

using namespace mf;

namespace {

// Wanders randomly, follows the finger while it is down, spawns now and then.
class Wanderer : public Behaviour {
 public:
  Vector3 goal{0, 0, 0};
  int token = 0;
  void OnEnable() override {
    token = Input::System().OnFingerMove([this](const Finger& f) {
      goal = {f.screenPosition.x / 100.f, 0, f.screenPosition.y / 100.f};
    });
  }
  void OnDisable() override { Input::System().Unsubscribe(token); }
  void Update() override {
    if (Random::value() < 0.05f) goal = Random::insideUnitSphere() * 10.f;
    transform()->position(math::MoveTowards(transform()->position(), goal, 3.f * Time::deltaTime));
    if (Random::Range(0, 100) == 0 && gameObject()->engine().ObjectCount() < 40)
      gameObject()->engine().CreateGameObject("spawn")->AddComponent<Wanderer>();
  }
};

uint64_t RunScene(uint64_t seed, const std::string& timeline) {
  Engine engine(EngineConfig{.seed = seed});
  for (int i = 0; i < 5; ++i) engine.CreateGameObject("w" + std::to_string(i))->AddComponent<Wanderer>();
  engine.GetSystem<InputTimeline>().SetEvents(InputTimeline::Parse(timeline, "test"));
  HostOptions opt;
  opt.frames = 300;
  opt.fixedDt = 1.f / 30;
  RunHeadless(engine, opt);
  return HashState(engine);
}

TEST(DeterminismTest, SameSeedFrameTimeAndInputGiveTheSameState) {
  const std::string input = R"([
    {"t": 1.0, "type": "finger_down", "finger": 0, "x": 100, "y": 100},
    {"t": 1.5, "type": "finger_move", "finger": 0, "x": 400, "y": 900},
    {"t": 2.0, "type": "finger_up", "finger": 0, "x": 400, "y": 900}
  ])";
  uint64_t a = RunScene(11, input);
  EXPECT_EQ(a, RunScene(11, input));
  EXPECT_NE(a, RunScene(12, input)) << "the seed matters";
  EXPECT_NE(a, RunScene(11, "[]")) << "the input matters";
}

}  // namespace
