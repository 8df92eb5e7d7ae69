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
    cam->fieldOfView(50);  // as the rig template has it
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
// below pull the camera back (and lift it, see below) and set isX; 594 and above widen the canvas; in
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
    EXPECT_NEAR(r.follow->mainTrans->localPosition().z, c.tall ? -6.f : 0.f, 1e-3f);
    EXPECT_EQ(r.follow->mainTrans->localPosition().y > 0, c.tall) << "tall screens look ahead";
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

// The ground point in the middle of the view.
Vector3 LookedAt(const Rig& r) {
  Vector3 p = r.follow->mainTrans->position();
  Vector3 f = r.follow->mainTrans->forward();
  return p + f * (-p.y / f.y);
}

// A tall screen spends its extra height ahead of the character: while
// followed the character sits below the middle and the view looks further up
// the field, while the floor shown behind the character is what a 9 x 16
// screen shows; the 9 x 16 view keeps it in the middle. Close and
// fixed views centre their subject on both.
TEST(FollowCameraTest, TallScreensLookAheadWhileFollowing) {
  float floorBehind[2] = {};  // metres of floor shown behind the character
  for (float aspect : {9.f / 19.5f, 9.f / 16.f}) {
    SCOPED_TRACE(aspect);
    const bool tall = aspect < 0.5f;
    Rig r(aspect);
    r.follow->offset = {0, 0, 0};
    auto heightOnScreen = [&](const Vector3& p) { return r.cam->WorldToViewportPoint(p).y; };
    r.player->transform()->position({2, 0, 3});
    r.Run(3);
    ExpectNear(LookedAt(r), Vector3(2, 0, 3 + (tall ? FollowCamera::kTallScreenLookAhead : 0)), 1e-2f);
    const float followed = heightOnScreen(r.player->transform()->position());
    if (tall) {
      EXPECT_GT(followed, 0.3f);
      EXPECT_LT(followed, 0.45f);
    } else {
      EXPECT_NEAR(followed, 0.5f, 1e-3f);
    }
    float lo = 0, hi = 40;  // the ground point on the bottom edge
    for (int i = 0; i < 30; ++i) {
      float mid = (lo + hi) / 2;
      (heightOnScreen(r.player->transform()->position() - Vector3(0, 0, mid)) > 0 ? lo : hi) = mid;
    }
    floorBehind[tall ? 0 : 1] = lo;

    r.follow->ChangeRotAndMove({40, 0, 0}, {0, 0, -20});
    r.Run(1);
    EXPECT_NEAR(heightOnScreen(r.player->transform()->position()), 0.5f, 1e-3f) << "a station's close view";

    r.follow->DefaultFollow();
    r.Run(1);
    EXPECT_NEAR(heightOnScreen(r.player->transform()->position()), followed, 1e-3f) << "back to following";

    const Vector3 fixedView{40, 0, 40};
    r.follow->GoToPos({50, 0, 0}, {0, 0, -10}, fixedView);
    r.Run(1);
    EXPECT_NEAR(heightOnScreen(fixedView), 0.5f, 1e-3f) << "a fixed view";
  }
  EXPECT_NEAR(floorBehind[0], floorBehind[1], 0.1f) << "the floor behind is that of a 9 x 16 view";
  EXPECT_GT(floorBehind[1], 5.f);
}

// The play-field bounds hold the point looked at: at the front and back edges
// a tall screen frames the field as a 9 x 16 one does, so looking ahead never
// shows what lies past the field's end.
TEST(FollowCameraTest, TallScreensFrameTheFieldEdgesAsOthersDo) {
  const struct {
    Vector3 character;
    float lookedAtZ;  // the same on both screens
  } cases[] = {{{0, 0, 100}, 24}, {{0, 0, -100}, -24}};
  for (auto& c : cases) {
    for (float aspect : {9.f / 19.5f, 9.f / 16.f}) {
      SCOPED_TRACE(aspect);
      Rig r(aspect);
      r.follow->offset = {0, 0, 0};
      GameObject* lo = r.engine.CreateGameObject("Min");
      GameObject* hi = r.engine.CreateGameObject("Max");
      lo->transform()->position({-20, 0, -30});
      hi->transform()->position({20, 0, 30});
      r.follow->resticts = true;
      r.follow->minPosTrans = lo->transform();
      r.follow->maxPosTrans = hi->transform();
      r.player->transform()->position(c.character);
      r.Run(4);
      EXPECT_NEAR(LookedAt(r).z, c.lookedAtZ, 1e-2f) << "character at z " << c.character.z;
    }
  }
}

}  // namespace
