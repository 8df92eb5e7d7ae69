#include "player/FollowCamera.h"

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "player/PlayerTouchMovement.h"

using namespace mf;

namespace {

void ExpectNear(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-3);
  EXPECT_NEAR(a.y, b.y, 1e-3);
  EXPECT_NEAR(a.z, b.z, 1e-3);
}

// The level camera: glides after the character, holds while told to, and
// DefaultFollow brings back the default view and the following.
TEST(FollowCameraTest, GlidesAfterThePlayerAndDefaultFollowRestoresTheView) {
  Engine engine;
  GameObject* player = engine.CreateGameObject("Player");
  player->transform()->position({10, 0, 0});
  GameObject* rig = engine.CreateGameObject("Rig");
  Transform* rot = engine.CreateGameObject("Rot", rig->transform())->transform();
  Transform* move = engine.CreateGameObject("Move", rot)->transform();
  auto* cam = rig->AddComponent<FollowCamera>();
  cam->objToFollow = player->AddComponent<PlayerTouchMovement>();
  cam->offset = {0, 5, -5};
  cam->rotTrans = rot;
  cam->moveTrans = move;

  engine.Step(0.1f);  // halfway at 5 per second
  ExpectNear(rig->transform()->position(), {5, 2.5f, -2.5f});
  engine.Step(0.1f);
  ExpectNear(rig->transform()->position(), {7.5f, 3.75f, -3.75f});
  engine.Step(1.f / 3);  // a long frame lands on the target, never past it
  ExpectNear(rig->transform()->position(), {10, 5, -5});

  cam->stopFollow = true;
  player->transform()->position({0, 0, 0});
  rot->localEulerAngles({10, 0, 0});
  move->localPosition({0, 0, -5});
  engine.Step(0.1f);
  ExpectNear(rig->transform()->position(), {10, 5, -5});

  cam->DefaultFollow();
  EXPECT_FALSE(cam->stopFollow);
  for (int i = 0; i < 4; ++i) engine.Step(0.1f);
  ExpectNear(rot->localEulerAngles(), {40, 0, 0});
  ExpectNear(move->localPosition(), {0, 0, -25});
  EXPECT_LT(rig->transform()->position().x, 10) << "following again";
}

}  // namespace
