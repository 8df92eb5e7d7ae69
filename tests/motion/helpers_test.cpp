/*
 * Checks the small motion behaviours by stepping an engine and comparing transforms, texture
 * offsets and outlines with values worked out in the test. The expected waves are computed from
 * the same clock the behaviours run on, so they must be taken after the step they belong to. Each
 * test makes its own engine, and those that need registered types register them before the engine
 * is built.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "motion/DefaultRotate.h"
#include "motion/FaceCamera.h"
#include "motion/HeartBit.h"
#include "motion/OutlineTrigger.h"
#include "motion/Rotator.h"
#include "motion/ScrollingTexture.h"
#include "motion/SineMovement.h"
#include "motion/SineScale.h"
#include "platform/app/Registration.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "game/GameTypes.h"
#include "world/EnemyScript.h"

using namespace mf;

namespace {

constexpr float kEps = 1e-4f;

void ExpectNear(const Vector3& a, const Vector3& b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, kEps) << what;
  EXPECT_NEAR(a.y, b.y, kEps) << what;
  EXPECT_NEAR(a.z, b.z, kEps) << what;
}
// q and -q are the same rotation, so the sign of the dot product is dropped. The dot is the cosine
// of half the angle between the two, so the limit lets about half a degree pass.
bool SameRotation(const Quaternion& a, const Quaternion& b) { return std::abs(glm::dot(a, b)) > 1 - 1e-5f; }

// The adder is in seconds and is added before the speed is applied: 0.3 at speed 3 shifts the wave
// by 0.9 radians. It reads the current time, so call it after the step.
float W(float adder, float speed) { return float(std::sin((Time::timeAsDouble + adder) * speed)); }

TEST(SineMovementAndScale, FollowTheirWavesAndBounceWithAbs) {
  Engine engine;
  auto* move = engine.CreateGameObject("Bob")->AddComponent<SineMovement>();
  move->startPos = {1, 2, 3};
  // The x axis is 0, so x has to stay at its start value of 1 whatever its wave does.
  move->posAxis = {0, 0.5f, 0.2f};
  move->posSpeed = {0, 3, 5};
  move->startTimeAdder = {0, 0.3f, 0};
  move->amount = 1;
  auto* scale = engine.CreateGameObject("Pulse")->AddComponent<SineScale>();
  scale->size = {0.2f, 0.1f, 0};
  scale->speed = {4, 4, 0};
  scale->amount = -1;  // with isABS the object shrinks only

  for (bool abs : {false, true}) {
    move->isABS = scale->isABS = abs;
    for (int i = 0; i < 12; ++i) {
      engine.Step(0.07f);
      Vector3 s{move->amount * W(0, move->posSpeed.x), move->amount * W(0.3f, move->posSpeed.y),
                move->amount * W(0, move->posSpeed.z)};
      // The amount is already inside this absolute value, so for the movement its sign is lost.
      if (abs) s = glm::abs(s);
      ExpectNear(move->transform()->localPosition(), move->startPos + move->posAxis * s, "position");
      Vector3 v{scale->size.x * W(0, 4), scale->size.y * W(0, 4), 0};
      if (abs) v = glm::abs(v);
      // Here the amount stays outside the absolute value, so -1 keeps its sign and turns the
      // bounce into a shrink.
      ExpectNear(scale->transform()->localScale(), scale->startSize + scale->amount * v, "scale");
      if (abs) {
        // With a size of 0.2 the x scale swings between 0.8 and 1; the tolerance is for rounding.
        EXPECT_LE(scale->transform()->localScale().x, 1 + kEps);
      }
    }
  }
  // amount 0 holds the start values.
  move->amount = scale->amount = 0;
  // A step is needed before the new amount shows in the transforms.
  engine.Step(0.07f);
  ExpectNear(move->transform()->localPosition(), move->startPos, "held position");
  ExpectNear(scale->transform()->localScale(), {1, 1, 1}, "held scale");
}

TEST(MotionHelpers, HeartBitPulsesAroundItsStartScale) {
  Engine engine;
  auto* beat = engine.CreateGameObject("Heart")->AddComponent<HeartBit>();
  beat->startScale = {2, 1, 1};
  // Started beyond the possible range, so the first sample replaces both.
  float lo = 10, hi = 0;
  // 100 frames are 5 s, more than one period of sin(2t), which is about 3.14 s, so both extremes
  // are passed.
  for (int i = 0; i < 100; ++i) {
    engine.Step(0.05f);
    float x = beat->transform()->localScale().x;
    // A tenth of the start scale either way: for x = 2 that is 1.8 to 2.2.
    ASSERT_NEAR(x, 2 * (1 + 0.1f * float(std::sin(Time::timeAsDouble * 2))), kEps);
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  EXPECT_NEAR(lo, 1.8f, 0.01f);
  EXPECT_NEAR(hi, 2.2f, 0.01f);
}

TEST(MotionHelpers, RotatorSpinsAboutItsLocalAxis) {
  Engine engine;
  GameObject* parent = engine.CreateGameObject("Tilted");
  // The tilted parent and the wheel's own 90 degree turn make local, parent and world axes differ,
  // so a spin about the wrong one would show.
  parent->transform()->localEulerAngles({0, 0, 90});
  auto* spin = engine.CreateGameObject("Wheel", parent->transform())->AddComponent<Rotator>();
  spin->transform()->localEulerAngles({90, 0, 0});
  Quaternion start = spin->transform()->localRotation();
  spin->speed = 90;
  spin->axis = {0, 0, 2};  // any length
  // 20 frames are 1 s, and 90 degrees per second give a quarter turn. An axis of length 2 must not
  // double it.
  for (int i = 0; i < 20; ++i) engine.Step(0.05f);
  // Multiplying on the right turns about the object's own axis; on the left it would be the
  // parent's.
  EXPECT_TRUE(SameRotation(spin->transform()->localRotation(), start * math::AngleAxis(90, {0, 0, 1})));

  spin->axis = {0, 0, 0};  // no axis: stands still instead of turning into NaN
  // Normalising a zero axis would divide by zero, so the rotation is compared once more after this
  // step.
  engine.Step(0.05f);
  EXPECT_TRUE(SameRotation(spin->transform()->localRotation(), start * math::AngleAxis(90, {0, 0, 1})));
}

TEST(MotionHelpers, DefaultRotateStaysLevelAndFaceCameraLooksAtTheCamera) {
  Engine engine;
  GameObject* body = engine.CreateGameObject("Tumbling");
  // Turned about all three axes, so a child that merely followed its parent could not end up
  // level.
  body->transform()->localEulerAngles({30, 60, 45});
  auto* level = engine.CreateGameObject("Bar", body->transform())->AddComponent<DefaultRotate>();
  GameObject* cam = engine.CreateGameObject("Camera");
  // The sign is given no camera; the tag marks which one is the main camera.
  cam->tag = "MainCamera";
  cam->AddComponent<Camera>();
  cam->transform()->position({0, 10, -10});
  auto* face = engine.CreateGameObject("Sign", body->transform())->AddComponent<FaceCamera>();
  face->transform()->localPosition({0, 1, 0});

  engine.Step(0.05f);
  // The world rotation is compared with the identity (w comes first), so the child undoes its
  // parent's turn entirely.
  EXPECT_TRUE(SameRotation(level->transform()->rotation(), Quaternion{1, 0, 0, 0}));
  // Measured from the sign's own position, which the tumbling body has moved away from the origin.
  Vector3 toCam = glm::normalize(cam->transform()->position() - face->transform()->position());
  ExpectNear(face->transform()->forward(), toCam, "faces the camera");
  // The world x axis is the up hint: the sign's up stays in the plane of x and the view line.
  EXPECT_NEAR(glm::dot(face->transform()->up(), glm::cross(toCam, Vector3{1, 0, 0})), 0, kEps);
}

TEST(MotionHelpers, ScrollingTextureOffsetsKeepGrowingOnItsOwnCopy) {
  RegisterPlatformTypes();
  Engine engine;
  GameObject* go = engine.CreateGameObject("River");
  auto* mesh = go->AddComponent<MeshRenderer>();
  // Taken before the first step, while the renderer has no copy of its own, to compare with
  // afterwards.
  auto shared = mesh->sharedMaterial();
  Vector2 sharedOffset = shared->GetTextureOffset("_MainTex");
  auto* scroll = go->AddComponent<ScrollingTexture>();
  scroll->xSpeed = 0.5f;
  scroll->ySpeed = -2;
  for (int i = 0; i < 60; ++i) engine.Step(0.05f);  // 3 s
  Vector2 offset = mesh->material()->GetTextureOffset("_MainTex");
  // Not wrapped into [0, 1): the repeating texture shows only the fraction.
  EXPECT_NEAR(offset.x, 0.5f * 3, 0.05f * 0.5f + kEps);
  // The tolerance is one frame of scrolling, 0.05 s at speed 2, so it doesn't matter whether the
  // first frame already moves the texture.
  EXPECT_NEAR(offset.y, -2 * 3, 0.05f * 2 + kEps);
  // An offset wrapped into one repeat could not get past 1.
  EXPECT_GT(std::abs(offset.y), 1.f);
  EXPECT_NE(mesh->material().get(), shared.get());
  EXPECT_EQ(shared->GetTextureOffset("_MainTex"), sharedOffset) << "other renderers of the material stay still";
}

TEST(MotionHelpers, OutlineTriggerOutlinesZombiesWhileInside) {
  RegisterPlatformTypes();
  RegisterGameTypes();
  Engine engine;
  GameObject* range = engine.CreateGameObject("OutlineRange");
  auto* sphere = range->AddComponent<SphereCollider>();
  // The range must be a trigger, so that it reports overlaps instead of pushing the zombies away.
  sphere->isTrigger = true;
  sphere->radius(3);
  range->AddComponent<OutlineTrigger>();

  // Builds a zombie 10 m away, outside the range of radius 3. Its outline starts switched off, so
  // one that is on later was switched on by the trigger.
  auto zombie = [&](const char* name, const char* tag, bool withOutline) {
    GameObject* z = engine.CreateGameObject(name);
    z->tag = tag;
    z->transform()->position({10, 0, 0});
    z->AddComponent<CapsuleCollider>();
    auto* e = z->AddComponent<EnemyScript>();
    if (withOutline) {
      auto* o = z->AddComponent<Outline>();
      o->enabled(false);
      e->outline = o;
    }
    return z;
  };
  GameObject* near = zombie("Walker", "enemy", true);
  GameObject* bare = zombie("Bare", "enemy", false);       // no outline: nothing to switch
  GameObject* other = zombie("Scarecrow", "Untagged", true);  // not a zombie by tag
  // Not for use on "Bare", which has no Outline to ask.
  auto outlined = [](GameObject* z) { return z->GetComponent<Outline>()->enabled(); };

  // Frames of exactly one fixed step, so that physics gets to notice each move before the next
  // check.
  engine.Step(Time::fixedDeltaTime);
  EXPECT_FALSE(outlined(near));
  // All three enter in the same step, so the zombie without an outline and the untagged one meet
  // the trigger as well.
  for (GameObject* z : {near, bare, other}) z->transform()->position({1, 0, 0});
  engine.Step(Time::fixedDeltaTime);
  EXPECT_TRUE(outlined(near));
  EXPECT_FALSE(outlined(other));
  // Leaving the range has to switch the outline off again.
  near->transform()->position({10, 0, 0});
  engine.Step(Time::fixedDeltaTime);
  EXPECT_FALSE(outlined(near));
  (void)bare;
}

}  // namespace
