#include <gtest/gtest.h>

#include <algorithm>

#include "platform/anim/AnimSystem.h"
#include "platform/anim/Animation.h"
#include "platform/core/Engine.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "tests/platform/anim/humanoid_rig.h"
#include "platform/core/Reflection.h"

namespace mf {
namespace {

constexpr float kFrame = 1.f / 60.f;

class AnimTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterAnimTypes(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(kFrame);
  }
  // The humanoid rig: bone objects under a model root, as the content builds them.
  Animator* Rig(std::vector<AnimLayer> layers = {}) {
    model = engine.CreateGameObject("Model");
    test::BuildHumanoidBones(engine, model);
    auto* a = model->AddComponent<Animator>();
    a->layers = std::move(layers);
    return a;
  }
  Transform* Bone(const char* name) { return model->transform()->Find(name) ? model->transform()->Find(name) : Find(name); }
  Transform* Find(const char* name) {
    std::vector<Transform*> q{model->transform()};
    for (size_t i = 0; i < q.size(); ++i) {
      if (q[i]->gameObject()->name == name) return q[i];
      for (auto* c : q[i]->children()) q.push_back(c);
    }
    return nullptr;
  }
  // Degrees between a bone's local rotation and identity (its rest pose here).
  float Off(const char* bone) { return math::Angle(Find(bone)->localRotation(), Quaternion(1, 0, 0, 0)); }
  // Largest swing of a bone over some frames.
  float MaxSwing(const char* bone, int frames) {
    float m = 0;
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      m = std::max(m, Off(bone));
    }
    return m;
  }
  // Where a hanging arm points in world space.
  Vector3 ArmDir(const char* arm) { return Find(arm)->rotation() * Vector3(0, -1, 0); }

  Engine engine;
  GameObject* model = nullptr;
};

TEST_F(AnimTest, LocomotionBlendsFromTheVelocityParameters) {
  Animator* a = Rig();
  for (int b = 0; b < kHumanBoneCount; ++b) {
    Frames(1);
    EXPECT_TRUE(a->HasBone(static_cast<HumanBone>(b))) << HumanBoneName(static_cast<HumanBone>(b));
  }
  EXPECT_LT(MaxSwing("LegL", 60), 3.f);  // standing: breathing only
  a->SetFloat("velocityY", 1);
  EXPECT_EQ(a->GetFloat("velocityY"), 1);
  float forward = MaxSwing("LegL", 60);
  EXPECT_GT(forward, 20.f);
  // Strafing swings the legs sideways (about z) rather than forward.
  a->SetFloat("velocityY", 0);
  a->SetFloat("velocityX", 1);
  Frames(30);
  float side = 0;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    side = std::max(side, std::abs(math::DeltaAngle(0, Find("LegL")->localEulerAngles().z)));
  }
  EXPECT_GT(side, 10.f);
  // Zombies drive the same cycle with "speed" alone.
  a->SetFloat("velocityX", 0);
  a->SetFloat("speed", 0.8f);
  EXPECT_GT(MaxSwing("LegR", 60), 15.f);

  LogCapture log;
  a->SetFloat("velocityy", 1);  // a typo is reported once, not silently lost
  a->SetFloat("velocityy", 2);
  EXPECT_EQ(std::count_if(log.Lines().begin(), log.Lines().end(),
                          [](const std::string& l) { return l.find("velocityy") != std::string::npos; }),
            1);
}

TEST_F(AnimTest, AimLayersRaiseTheArmsWithTheirWeight) {
  Animator* a = Rig({{"Base", 1, "base"}, {"Hit", 0, "additive"}, {"Rifle", 0, "aim"}, {"Colt", 0, "aimOneHand"}});
  ASSERT_EQ(a->layerCount(), 4);
  Frames(2);
  float hanging = ArmDir("ArmR").z;
  EXPECT_LT(hanging, 0.2f);
  a->SetLayerWeight(3, 0.5f);
  Frames(1);
  float half = ArmDir("ArmR").z;
  a->SetLayerWeight(3, 1);
  Frames(1);
  float full = ArmDir("ArmR").z;
  EXPECT_GT(half, hanging + 0.3f);
  EXPECT_GT(full, 0.95f);  // the gun arm points forward
  EXPECT_LT(ArmDir("ArmL").z, 0.3f);  // one-handed: the other arm hangs
  a->SetLayerWeight(3, 0);
  a->SetLayerWeight(2, 1);
  Frames(1);
  EXPECT_GT(ArmDir("ArmL").z, 0.8f);  // two-handed: both arms up
  EXPECT_FLOAT_EQ(a->GetLayerWeight(2), 1);

  a->SetLayerWeight(0, 0.2f);  // the base layer always counts fully
  EXPECT_EQ(a->GetLayerWeight(0), 1);
  a->SetLayerWeight(2, 7);
  EXPECT_EQ(a->GetLayerWeight(2), 1);
  LogCapture log;
  a->SetLayerWeight(9, 1);
  EXPECT_TRUE(log.Contains("layer 9"));
}

TEST_F(AnimTest, OneShotStatesReturnToLocomotionOrHold) {
  Animator* a = Rig({{"Base", 1, "base"}, {"Hit", 1, "additive"}});
  Frames(1);
  EXPECT_EQ(a->CurrentState(0), "Locomotion");
  struct Case {
    const char* state;
    float seconds;
    const char* after;
  };
  for (Case c : {Case{"attack_00", 0.8f, "Locomotion"}, Case{"jump", 0.7f, "Locomotion"},
                 Case{"die", 3.f, "Locomotion"}, Case{"death", 1.2f, "death"}}) {
    SCOPED_TRACE(c.state);
    a->Play(c.state, 0, -1);
    Frames(8);
    EXPECT_EQ(a->CurrentState(0), c.state);
    EXPECT_GT(Off("Hips") + Off("ArmR") + Off("LegL") + Off("Spine"), 2.f);  // it moves the body
    Frames(static_cast<int>(c.seconds / kFrame) - 8 + 3);
    EXPECT_EQ(a->CurrentState(0), c.after);
  }

  // Without a time a playing state goes on; a negative time restarts it.
  a->Play("hit", 1, -1);
  Frames(12);
  float t = a->NormalisedTime(1);
  EXPECT_GT(t, 0.4f);
  a->Play("hit", 1);
  EXPECT_FLOAT_EQ(a->NormalisedTime(1), t);
  a->Play("hit", 1, -1);
  EXPECT_FLOAT_EQ(a->NormalisedTime(1), 0);
  Frames(30);
  EXPECT_EQ(a->CurrentState(1), "");  // an upper layer falls back to its plain pose

  LogCapture log;
  a->Play("dance");
  EXPECT_TRUE(log.Contains("dance"));
  EXPECT_EQ(a->CurrentState(0), "death");
}

TEST_F(AnimTest, DisabledAnimatorHoldsItsPose) {
  Animator* a = Rig();
  a->SetFloat("speed", 1);
  Frames(20);
  Quaternion leg = Find("LegL")->localRotation();
  a->enabled(false);
  Frames(30);
  EXPECT_EQ(Find("LegL")->localRotation(), leg);
  a->enabled(true);
  Frames(5);
  EXPECT_NE(Find("LegL")->localRotation(), leg);
}

TEST_F(AnimTest, TorsoAimTurnsTowardTheTargetByWeight) {
  Animator* a = Rig();
  GameObject* target = engine.CreateGameObject("TorsoTarget");
  target->transform()->position({5, 1.2f, 0.01f});  // to the character's right
  auto* rig = model->AddComponent<AimRig>();
  rig->bone = Find("Spine");
  rig->target = target->transform();
  auto facing = [&] { return Find("Spine")->rotation() * Vector3(0, 0, 1); };
  Frames(2);
  EXPECT_GT(facing().z, 0.95f);  // weight 0: straight ahead
  rig->weight(1);
  Frames(2);
  EXPECT_GT(facing().x, 0.95f);
  rig->weight(0.5f);
  Frames(2);
  EXPECT_NEAR(facing().x, std::sin(math::kPi / 4), 0.1f);
  // With the animator off the rig must not stack its turn frame after frame.
  a->enabled(false);
  Frames(10);
  EXPECT_NEAR(facing().x, std::sin(math::kPi / 4), 0.1f);
}

TEST_F(AnimTest, StatesAndLayersAreAuthoredInTemplates) {
  RegisterAnimTypes();  // idempotent
  auto& reg = TypeRegistry::Instance();
  Template t;
  t.name = "soldier";
  t.root.name = "Soldier";
  nlohmann::json fields = {
      {"states", {{{"name", "shoot"}, {"length", 0.5}}, {{"name", "salute"}, {"length", 1}, {"motion", "attack_00"}, {"next", "idle"}}}},
      {"layers", {{{"name", "Base"}, {"pose", "base"}}, {{"name", "Aim"}, {"weight", 0.25}, {"pose", "aim"}}}},
      {"parameters", {"fury"}}};
  t.root.components.push_back({reg.Find("Animator"), fields, "/c/0"});
  GameObject* go = Instantiate(t);
  ASSERT_NE(go, nullptr);
  auto* a = go->GetComponent<Animator>();
  EXPECT_EQ(a->layerCount(), 2);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0.25f);
  LogCapture log;
  a->SetFloat("fury", 2);  // declared: no warning
  EXPECT_FALSE(log.Contains("fury"));
  a->Play("salute");
  Frames(61);
  EXPECT_EQ(a->CurrentState(0), "idle");
  a->Play("shoot", 0, 0.5f);
  Frames(18);  // 0.3 s of the authored 0.5 s: past the end
  EXPECT_EQ(a->CurrentState(0), "Locomotion");
}

// Authored faults are named with the animator's path and its state; chains of
// authored states resolve whatever their order in the list.
TEST_F(AnimTest, AuthoredStateFaultsWarnAndChainsResolve) {
  Animator* a = Rig();
  a->states = {{"", 1, false, "", ""},
               {"wave", 1, false, "", "flail"},
               {"bow", 0, false, "nowhere", "attack_00"},
               {"rise", 0.5f, false, "stand", "jump"},
               {"stand", 0.2f, false, "stand", "idle"}};
  LogCapture log;
  Frames(1);
  for (const char* want : {"Animator 'Model': a state without a name is ignored",
                           "Animator 'Model': state \"wave\" has no motion \"flail\"; it keeps the rest pose",
                           "Animator 'Model': state \"bow\" needs a positive length; using 1",
                           "Animator 'Model': state \"bow\" is followed by unknown \"nowhere\""})
    EXPECT_TRUE(log.Contains(want)) << want << "\n" << log.Text();
  EXPECT_FALSE(log.Contains("rise"));
  EXPECT_FALSE(log.Contains("stand"));
  a->Play("rise");
  Frames(60);  // past both lengths: "stand" follows and holds
  EXPECT_EQ(a->CurrentState(0), "stand");
}

// A zombie spawned in play takes the tables of one destroyed before it: none
// of the dead one's states, layers, parameters or playing times carry over.
TEST_F(AnimTest, AnimatorAfterADestroyedOneStartsFromItsOwnSettings) {
  Animator* dead = Rig({{"Base", 1, "base"}, {"Aim", 0.8f, "aim"}, {"Flinch", 1, "additive"}});
  dead->states = {{"swing", 0.6f, false, "swing", "attack_00"}};
  dead->parameters = {"rage"};
  Frames(1);
  dead->SetFloat("speed", 1);
  dead->SetFloat("rage", 0.7f);
  dead->Play("swing");
  dead->Play("hit", 2);
  Frames(20);
  ASSERT_EQ(dead->CurrentState(0), "swing");
  engine.DestroyImmediate(model);

  Animator* a = Rig();
  Frames(1);
  EXPECT_EQ(a->layerCount(), 1);
  EXPECT_EQ(a->CurrentState(0), "Locomotion");
  EXPECT_NEAR(a->NormalisedTime(0), kFrame, 1e-5f);
  EXPECT_EQ(a->GetFloat("speed"), 0);
  LogCapture log;
  EXPECT_EQ(a->GetFloat("rage"), 0);
  a->Play("swing");
  EXPECT_EQ(a->GetLayerWeight(1), 0);
  for (const char* want : {"no float parameter \"rage\"", "no state \"swing\"", "GetLayerWeight on layer 1"})
    EXPECT_TRUE(log.Contains(want)) << want << "\n" << log.Text();
  EXPECT_EQ(a->CurrentState(0), "Locomotion");
  // Standing and unarmed: breathing only, the arms down.
  EXPECT_LT(MaxSwing("LegL", 60), 3.f);
  EXPECT_LT(Off("ArmR"), 5.f);

  // The dead one's settings made again start fresh as well.
  engine.DestroyImmediate(model);
  Animator* again = Rig({{"Base", 1, "base"}, {"Aim", 0.8f, "aim"}, {"Flinch", 1, "additive"}});
  again->states = {{"swing", 0.6f, false, "swing", "attack_00"}};
  again->parameters = {"rage"};
  Frames(1);
  EXPECT_EQ(again->layerCount(), 3);
  EXPECT_EQ(again->GetFloat("rage"), 0);
  EXPECT_EQ(again->CurrentState(2), "");
  EXPECT_FLOAT_EQ(again->GetLayerWeight(1), 0.8f);
}

}  // namespace
}  // namespace mf
