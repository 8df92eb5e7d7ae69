#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/tween/TweenSystem.h"
#include "platform/tween/Tweens.h"

namespace mf {
namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// A behaviour with properties reached through accessors, as the game's are.
struct Panel : Behaviour {
  float weight = 0;
  Vector2 anchored{0, 0};
  Color colour{0, 0, 0, 1};
  float Weight() const { return weight; }
  void Weight(float w) { weight = w; }
};

class TweenTest : public ::testing::Test {
 protected:
  Engine engine;
  GameObject* go = engine.CreateGameObject("box");
  Transform* t = go->transform();
  TweenSystem& tweens = engine.GetSystem<TweenSystem>();

  void Steps(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) engine.Step(dt);
  }
};

struct KindCase {
  const char* name;
  std::function<Tween(Transform*)> make;  // over 1 s
  std::function<Vector3(Transform*)> read;
  Vector3 half, end;  // linear: after 0.5 s and after 1 s
};

TEST_F(TweenTest, TransformTweensGoFromTheStartValueToTheEnd) {
  const KindCase cases[] = {
      {"LocalMove", [](Transform* t) { return Tweens::LocalMove(t, {4, 0, -2}, 1); },
       [](Transform* t) { return t->localPosition(); }, {3, 1, 0}, {4, 0, -2}},
      {"Move under a parent", [](Transform* t) { return Tweens::Move(t, {13, 3, 2}, 1); },
       [](Transform* t) { return t->position(); }, {12.5f, 2.5f, 2}, {13, 3, 2}},
      {"Scale", [](Transform* t) { return Tweens::Scale(t, 3, 1); }, [](Transform* t) { return t->localScale(); },
       {2, 2, 2}, {3, 3, 3}},
      // 315 to -45 is no turn at all, and 10 to 350 the short way back through 0.
      {"LocalEuler", [](Transform* t) { return Tweens::LocalEuler(t, {-45, 350, 90}, 1); },
       [](Transform* t) { return t->localEulerAngles(); }, {315, 0, 45}, {315, 350, 90}},
      {"LocalRotate", [](Transform* t) { return Tweens::LocalRotate(t, math::Euler(-45, 90, 0), 1); },
       [](Transform* t) { return t->localEulerAngles(); }, {315, 50, 0}, {315, 90, 0}},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    GameObject* parent = engine.CreateGameObject("parent");
    parent->transform()->position({10, 0, 0});
    GameObject* box = engine.CreateGameObject("box", parent->transform());
    Transform* t = box->transform();
    t->localPosition({2, 2, 2});
    t->localScale({1, 1, 1});
    t->localEulerAngles({315, 10, 0});
    Tween tween = c.make(t);
    for (int i = 0; i < 5; ++i) engine.Step(0.1f);
    ExpectNear(c.read(t), c.half, 1e-3f);
    for (int i = 0; i < 5; ++i) engine.Step(0.1f);
    ExpectNear(c.read(t), c.end, 1e-3f);
    EXPECT_FALSE(tween.IsActive());
  }
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
  Tween tween = Tweens::LocalMove(t, {10, 0, 0}, 1).Delay(0.3f);
  Steps(2);
  t->localPosition({6, 0, 0});  // moved while the tween waits
  Steps(1);
  ExpectNear(t->localPosition(), {6, 0, 0});
  Steps(5);
  ExpectNear(t->localPosition(), {8, 0, 0});
  EXPECT_TRUE(tween.IsActive());
}

TEST_F(TweenTest, ZeroTimeScaleHoldsTweens) {
  Tweens::LocalMove(t, {1, 0, 0}, 1);
  Steps(3);
  Time::timeScale = 0;
  Steps(10);
  ExpectNear(t->localPosition(), {0.3f, 0, 0});
  Time::timeScale = 1;
  Steps(2);
  ExpectNear(t->localPosition(), {0.5f, 0, 0});
}

TEST_F(TweenTest, LoopsRestartOrPingPongAndCompleteOnce) {
  int completed = 0;
  // Two ping-pong iterations: up and back down, 0.4 s in all.
  Tweens::LocalMove(t, {0, 1, 0}, 0.2f)
      .Ease(Ease::InOutSine)
      .Loops(2, LoopType::PingPong)
      .OnComplete([&] { ++completed; });
  Steps(2);
  ExpectNear(t->localPosition(), {0, 1, 0});
  Steps(1);
  ExpectNear(t->localPosition(), {0, 0.5f, 0});
  Steps(1);
  EXPECT_EQ(t->localPosition(), Vector3(0, 0, 0));  // exactly back at the start
  EXPECT_EQ(completed, 1);
  Steps(3);
  EXPECT_EQ(completed, 1);

  GameObject* other = engine.CreateGameObject("other");
  Tweens::LocalMove(other->transform(), {1, 0, 0}, 0.2f).Loops(3).OnComplete([&] { ++completed; });
  Steps(3);
  ExpectNear(other->transform()->localPosition(), {0.5f, 0, 0});  // restarted from 0
  Steps(3);
  EXPECT_EQ(other->transform()->localPosition(), Vector3(1, 0, 0));
  EXPECT_EQ(completed, 2);

  Tween forever = Tweens::Scale(other->transform(), 2, 0.1f).Loops(-1, LoopType::PingPong);
  Steps(50);
  EXPECT_TRUE(forever.IsActive());
}

TEST_F(TweenTest, PunchesReturnToTheirStart) {
  t->localPosition({1, 2, 3});
  t->localScale({1, 1, 1});
  t->localEulerAngles({0, 30, 0});
  Tweens::PunchPosition(t, {0, -0.5f, 0}, 1, 6, 0);
  Tweens::PunchScale(t, {0.5f, 0.5f, 0.5f}, 1);
  Tweens::PunchRotation(t, {0, 0, 20}, 1);
  float lowest = 2, highestY = 2;
  for (int i = 0; i < 100; ++i) {
    engine.Step(0.01f);
    lowest = std::min(lowest, t->localPosition().y);
    highestY = std::max(highestY, t->localPosition().y);
  }
  EXPECT_LT(lowest, 1.6f);     // swung toward the punch
  EXPECT_EQ(highestY, 2.f);    // elasticity 0: never past the start on the other side
  EXPECT_EQ(t->localPosition(), Vector3(1, 2, 3));
  EXPECT_EQ(t->localScale(), Vector3(1, 1, 1));
  ExpectNear(t->localEulerAngles(), {0, 30, 0}, 1e-3f);
  EXPECT_EQ(tweens.ActiveCount(), 0u);

  // The punch ease on an ordinary tween ends where it began too.
  Tweens::Scale(t, 0.5f, 1).Ease(Ease::Punch);
  Steps(1);
  EXPECT_LT(t->localScale().x, 0.9f);
  Steps(9);
  ExpectNear(t->localScale(), {1, 1, 1}, 1e-6f);
}

TEST_F(TweenTest, ThreeNodePathPeaksAtHalfTheLiftAtConstantSpeed) {
  const float lift = 2;
  const Vector3 a{0, 0, 0}, c{4, 0, 2};
  Tweens::Path(t, {a, (a + c) * 0.5f + Vector3(0, lift, 0), c}, 1);
  std::vector<Vector3> samples{t->position()};
  for (int i = 0; i < 100; ++i) {
    engine.Step(0.01f);
    samples.push_back(t->position());
  }
  ExpectNear(samples[50], (a + c) * 0.5f + Vector3(0, lift / 2, 0), 1e-3f);
  float top = 0;
  for (auto& p : samples) top = std::max(top, p.y);
  EXPECT_NEAR(top, lift / 2, 1e-4f);
  const float step = glm::length(samples[1] - samples[0]);
  for (size_t i = 1; i < samples.size(); ++i)
    EXPECT_NEAR(glm::length(samples[i] - samples[i - 1]), step, step * 0.01f) << "frame " << i;
  EXPECT_EQ(samples.back(), c);
}

TEST_F(TweenTest, KillStopsWithoutCompletion) {
  GameObject* other = engine.CreateGameObject("other");
  int completed = 0;
  Tween a = Tweens::LocalMove(t, {1, 0, 0}, 1).OnComplete([&] { ++completed; });
  Tweens::Scale(t, 2, 1).OnComplete([&] { ++completed; });
  Tween b = Tweens::LocalMove(other->transform(), {1, 0, 0}, 1).OnComplete([&] { ++completed; });
  Steps(5);
  Tweens::Kill(t);
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(Tweens::IsTweening(t));
  EXPECT_TRUE(b.IsActive());
  Steps(6);
  ExpectNear(t->localPosition(), {0.5f, 0, 0});  // left where it was
  EXPECT_EQ(completed, 1);                        // only the other object's

  Tween c = Tweens::LocalMove(t, {0, 0, 0}, 1).OnComplete([&] { ++completed; });
  Steps(1);
  c.Kill();
  Steps(10);
  EXPECT_EQ(completed, 1);
  a.Kill();  // a finished handle does nothing
}

TEST_F(TweenTest, DestroyedTargetsEndSilently) {
  int completed = 0;
  int writes = 0;
  Panel* panel = go->AddComponent<Panel>();
  Tweens::LocalMove(t, {1, 0, 0}, 0.5f).OnComplete([&] { ++completed; });
  Tweens::Float(panel, [panel] { return panel->weight; }, [panel, &writes](float w) {
                  panel->weight = w;
                  ++writes;
                },
                1, 0.5f)
      .OnComplete([&] { ++completed; });
  Steps(2);
  const int writesBefore = writes;
  Destroy(go);
  Steps(5);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(writes, writesBefore + 1);  // the frame of Destroy still ran; then nothing
  EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, CompletionsMayStartAndKillTweens) {
  GameObject* other = engine.CreateGameObject("other");
  std::vector<std::string> order;
  Tween otherTween = Tweens::LocalMove(other->transform(), {5, 0, 0}, 1);
  Tweens::Scale(t, 2, 0.2f).OnComplete([&] {
    order.push_back("scale");
    Tweens::Kill(other->transform());
    Tweens::Scale(t, 1, 0.2f).OnComplete([&] { order.push_back("back"); });
  });
  Tweens::LocalMove(t, {1, 0, 0}, 0.2f).OnComplete([&] { order.push_back("move"); });
  Steps(2);
  EXPECT_EQ(order, (std::vector<std::string>{"scale", "move"}));  // made first, completes first
  EXPECT_FALSE(otherTween.IsActive());
  EXPECT_EQ(t->localScale(), Vector3(2, 2, 2));  // the new tween starts next frame
  Steps(1);
  ExpectNear(t->localScale(), {1.5f, 1.5f, 1.5f});
  Steps(1);
  EXPECT_EQ(order, (std::vector<std::string>{"scale", "move", "back"}));
}

TEST_F(TweenTest, AccessorTweensReadAtTheStartAndWriteThroughTheSetter) {
  Panel* panel = go->AddComponent<Panel>();
  panel->weight = 0.5f;
  Tweens::Float(panel, [panel] { return panel->Weight(); }, [panel](float w) { panel->Weight(w); }, 1, 1);
  Tweens::AnchoredPosition(panel, [panel] { return panel->anchored; }, [panel](Vector2 p) { panel->anchored = p; },
                           {0, -1500}, 1)
      .Ease(Ease::InSine);
  Tweens::Colour(panel, [panel] { return panel->colour; }, [panel](Color c) { panel->colour = c; }, Color::Clear(), 1)
      .Delay(0.5f);
  Steps(5);
  EXPECT_NEAR(panel->weight, 0.75f, 1e-5f);
  EXPECT_GT(panel->anchored.y, -750.f);  // sine in is slow at first
  EXPECT_EQ(panel->colour, Color(0, 0, 0, 1));
  Steps(5);
  EXPECT_EQ(panel->weight, 1.f);
  EXPECT_EQ(panel->anchored, Vector2(0, -1500));
  EXPECT_NEAR(panel->colour.a, 0.5f, 1e-5f);
  Steps(5);
  EXPECT_EQ(panel->colour, Color::Clear());

  LogCapture log;
  Tween bad = Tweens::Float(panel, [] { return 0.f; }, [](float) { throw std::runtime_error("no such layer"); }, 1, 1);
  Steps(1);
  EXPECT_FALSE(bad.IsActive());
  EXPECT_TRUE(log.Contains("its accessor threw: no such layer"));
  EXPECT_FALSE(Tweens::Float(panel, nullptr, [](float) {}, 1, 1).IsActive());
  EXPECT_TRUE(log.Contains("a getter and a setter are needed"));
}

}  // namespace
}  // namespace mf
