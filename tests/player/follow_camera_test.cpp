#include "player/FollowCamera.h"

#include <gtest/gtest.h>

#include "motion/SineRotate.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "player/PlayerTouchMovement.h"
#include "progress/GameController.h"
#include "ui/WindowManager.h"

using namespace mf;

namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// A level camera rig over a character, a game controller for the input flag
// and a window manager whose canvas scaler the wide layout changes.
struct Rig {
  explicit Rig(float aspect = 0.5625f) {
    gc = engine.CreateGameObject("GameController")->AddComponent<GameController>();
    GameObject* ui = engine.CreateGameObject("Canvas");
    scaler = ui->AddComponent<CanvasScaler>();
    ui->AddComponent<WindowManager>();
    player = engine.CreateGameObject("Player");
    GameObject* root = engine.CreateGameObject("Rig");
    rot = engine.CreateGameObject("Rot", root->transform())->transform();
    rot->localEulerAngles({40, 0, 0});
    move = engine.CreateGameObject("Move", rot)->transform();
    move->localPosition({0, 0, -25});
    GameObject* camObj = engine.CreateGameObject("Main Camera", move);
    camObj->tag = "MainCamera";
    cam = camObj->AddComponent<Camera>();
    cam->aspect(aspect);
    follow = root->AddComponent<FollowCamera>();
    follow->objToFollow = player->AddComponent<PlayerTouchMovement>();
    follow->offset = {0, 10, -10};
    follow->rotTrans = rot;
    follow->moveTrans = move;
    follow->mainTrans = camObj->transform();
  }
  ~Rig() { GameController::_instance = nullptr; }
  void Run(float seconds, float dt = 0.05f) {
    for (float t = 0; t < seconds - 1e-4f; t += dt) engine.Step(dt);
  }
  Transform* root() const { return follow->transform(); }

  Engine engine;
  GameController* gc = nullptr;
  CanvasScaler* scaler = nullptr;
  GameObject* player = nullptr;
  Transform* rot = nullptr;
  Transform* move = nullptr;
  Camera* cam = nullptr;
  FollowCamera* follow = nullptr;
};

// The aspect figure is floor(width / height × 1000): tall screens at 530 and
// below pull the camera back and set isX; 594 and above widen the canvas; in
// between nothing changes. CameraScript moves the edge elements 0.2 s in.
TEST(FollowCameraTest, AspectThresholdsChooseTheLayout) {
  const struct {
    int figure;
    bool tall;
    bool wide;
  } cases[] = {{461, true, false}, {530, true, false}, {531, false, false},
               {593, false, false}, {594, false, true}, {750, false, true}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.figure);
    Rig r(static_cast<float>(c.figure) / 1000.f);
    EXPECT_EQ(AspectFigure(), c.figure);
    GameObject* hud = r.engine.CreateGameObject("Hud");
    auto* script = hud->AddComponent<CameraScript>();
    auto* top = r.engine.CreateGameObject("Top", hud->transform())->AddComponent<RectTransform>();
    auto* bottom = r.engine.CreateGameObject("Bottom", hud->transform())->AddComponent<RectTransform>();
    script->topPos = {top};
    script->bottomPos = {bottom};

    r.Run(0.15f);
    EXPECT_EQ(r.follow->isX, c.tall);
    ExpectNear(r.follow->mainTrans->localPosition(), c.tall ? Vector3(0, 0, -6) : Vector3(0));
    EXPECT_EQ(top->anchoredPosition(), Vector2(0)) << "CameraScript waits 0.2 s";
    r.Run(0.1f);
    EXPECT_EQ(top->anchoredPosition(), c.tall ? Vector2(0, -70) : Vector2(0));
    EXPECT_EQ(bottom->anchoredPosition(), c.tall ? Vector2(0, 60) : Vector2(0));
    EXPECT_EQ(r.scaler->referenceResolution(), c.wide ? Vector2(1080, 600) : Vector2(1080, 1920));
  }
}

// The first approach is gentle (the rate grows by 5 a second up to 5); the
// sideways stick swings the view by up to 6 degrees.
TEST(FollowCameraTest, GlidesAfterTheCharacterAndSwingsWithTheStick) {
  Rig r;
  r.player->transform()->position({10, 0, 0});
  r.engine.Step(0.1f);  // rate 0.5: 5 % of the way
  ExpectNear(r.root()->position(), Vector3(10, 10, -10) * 0.05f);
  r.Run(3);
  EXPECT_GE(r.follow->followSpeed(), 5.f);
  ExpectNear(r.root()->position(), {10, 10, -10}, 1e-2f);
  r.engine.Step(1.f / 3);  // a long frame lands on the target, never past it
  ExpectNear(r.root()->position(), {10, 10, -10}, 1e-3f);

  r.follow->objToFollow->tiltX = -0.5f;
  r.engine.Step(0.05f);  // the idle stick fades a little first
  EXPECT_NEAR(math::DeltaAngle(0, r.root()->localEulerAngles().y), r.follow->objToFollow->tiltX * 6, 1e-3);
}

// With bounds the rig root stays 3 m inside the field sideways and 6 m front
// and back while the character walks on past the edge.
TEST(FollowCameraTest, PlayFieldMarginsHoldTheView) {
  Rig r;
  GameObject* lo = r.engine.CreateGameObject("Min");
  GameObject* hi = r.engine.CreateGameObject("Max");
  lo->transform()->position({-20, 0, -30});
  hi->transform()->position({20, 0, 30});
  r.follow->resticts = true;
  r.follow->minPosTrans = lo->transform();
  r.follow->maxPosTrans = hi->transform();

  const struct {
    Vector3 character;
    Vector3 view;
  } cases[] = {
      {{100, 0, 100}, {17, 10, 24}},
      {{-100, 0, -100}, {-17, 10, -24}},
      {{0, 0, 10}, {0, 10, 0}},     // inside: the plain offset
      {{19, 0, -35}, {17, 10, -24}},  // at the edge, walking out
  };
  for (auto& c : cases) {
    r.player->transform()->position(c.character);
    r.Run(4);
    ExpectNear(r.root()->position(), c.view, 1e-2f);
  }
}

// A tour of three points takes the delay plus 2 s per point; the player
// cannot move meanwhile, and the view glides back afterwards.
TEST(FollowCameraTest, ThreePointTourTakesDelayPlusSixSeconds) {
  Rig r;
  r.Run(2);
  const std::vector<Vector3> points{{30, 10, 0}, {0, 10, 30}, {-30, 10, 0}};
  r.follow->GoToPosAndBack(points, 1);
  EXPECT_FALSE(r.gc->playerCanMove);
  r.Run(1.0f);
  EXPECT_TRUE(r.follow->stopFollow);
  r.Run(0.8f);
  ExpectNear(r.root()->position(), points[0], 1e-2f);
  r.Run(2.0f);
  ExpectNear(r.root()->position(), points[1], 1e-2f);
  r.Run(2.0f);  // 6.8 s
  ExpectNear(r.root()->position(), points[2], 1e-2f);
  float t = 5.8f;
  while (!r.gc->playerCanMove && t < 10) {
    r.engine.Step(0.01f);
    t += 0.01f;
  }
  // Each wait ends on the first frame at or after its time.
  EXPECT_NEAR(t, 7, 0.05f);
  EXPECT_FALSE(r.follow->stopFollow);
  r.Run(3);
  ExpectNear(r.root()->position(), {0, 10, -10}, 1e-2f);
}

// A flight to a fixed view can be called off: DefaultFollow stops it, brings
// back the default angle and distance, and the rig follows the character again.
TEST(FollowCameraTest, DefaultFollowCancelsAFlight) {
  Rig r;
  r.Run(2);
  r.follow->GoToPos({60, 0, 0}, {0, 0, -12}, {40, 5, 40});
  EXPECT_TRUE(r.follow->stopFollow);
  r.Run(0.2f);
  Vector3 midFlight = r.root()->position();
  EXPECT_GT(midFlight.x, 1.f);
  r.follow->DefaultFollow();
  EXPECT_FALSE(r.follow->stopFollow);
  r.Run(0.05f);
  EXPECT_LT(r.root()->position().x, midFlight.x) << "the flight goes on";
  r.Run(3);
  ExpectNear(r.root()->position(), {0, 10, -10}, 1e-2f);
  ExpectNear(r.rot->localEulerAngles(), {40, 0, 0}, 1e-2f);
  ExpectNear(r.move->localPosition(), {0, 0, -25}, 1e-3f);

  r.follow->ChangeRotAndMove({40, 0, 0}, {0, 0, -20});
  r.Run(1);
  EXPECT_FALSE(r.follow->stopFollow) << "a close view keeps following";
  ExpectNear(r.move->localPosition(), {0, 0, -20}, 1e-3f);
}

}  // namespace
