#include "player/PlayerTouchMovement.h"

#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "player/FloatingJoystick.h"
#include "progress/GameController.h"
#include "ui/WindowManager.h"

using namespace mf;

namespace {

constexpr float kDt = 1.f / 60;

// A character on a 540 × 960 screen with the game's joystick (a pixel canvas),
// an interface button in the lower-left corner and the input flag.
class TouchMovementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::width = 540;
    Screen::height = 960;
    gc = engine.CreateGameObject("GameController")->AddComponent<GameController>();

    GameObject* canvas = engine.CreateGameObject("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<CanvasScaler>()->uiScaleMode(ScaleMode::ConstantPixelSize);
    canvas->AddComponent<Canvas>();
    wm = canvas->AddComponent<WindowManager>();
    GameObject* button = engine.CreateGameObject("Button", canvas->transform());
    auto* br = button->AddComponent<RectTransform>();
    br->anchorMin({0, 0});
    br->anchorMax({0, 0});
    br->pivot({0, 0});
    br->sizeDelta({100, 100});
    button->AddComponent<Image>();

    GameObject* stick = engine.CreateGameObject("Joystick", canvas->transform());
    auto* sr = stick->AddComponent<RectTransform>();
    sr->anchorMin({0, 0});
    sr->anchorMax({0, 0});
    GameObject* knobObj = engine.CreateGameObject("Knob", stick->transform());
    knob = knobObj->AddComponent<RectTransform>();
    stick->SetActive(false);
    joystick = stick->AddComponent<FloatingJoystick>();
    joystick->knob = knob;
    wm->joystick = joystick;

    character = MakeCharacter("Player");
    move = character->GetComponent<PlayerTouchMovement>();
  }
  void TearDown() override { GameController::_instance = nullptr; }

  GameObject* MakeCharacter(const std::string& name) {
    GameObject* root = engine.CreateGameObject(name);
    GameObject* body = engine.CreateGameObject("Body", root->transform());
    GameObject* facing = engine.CreateGameObject("TmpBody", root->transform());
    GameObject* torso = engine.CreateGameObject("TorsoTarget", body->transform());
    auto* m = root->AddComponent<PlayerTouchMovement>();
    m->player = root->transform();
    m->body = body->transform();
    m->tmpBody = facing->transform();
    m->torsoTarget = torso->transform();
    m->anim = body->AddComponent<Animator>();
    m->torsoRig = body->AddComponent<AimRig>();
    return root;
  }

  InputSystem& input() { return engine.GetSystem<InputSystem>(); }
  void Down(int finger, Vector2 p) { input().Enqueue({InputEvent::Type::FingerDown, KeyCode::None, finger, p}); }
  void Move(int finger, Vector2 p) { input().Enqueue({InputEvent::Type::FingerMove, KeyCode::None, finger, p}); }
  void Up(int finger, Vector2 p) { input().Enqueue({InputEvent::Type::FingerUp, KeyCode::None, finger, p}); }
  void Run(float seconds) {
    for (float t = 0; t < seconds - 1e-5f; t += kDt) engine.Step(kDt);
  }
  Vector3 At() const { return character->transform()->position(); }
  Vector2 StickAt() const { return joystick->rect()->anchoredPosition(); }
  bool Shown() const { return joystick->gameObject()->activeSelf(); }
  float Param(const char* name) const { return move->anim->GetFloat(name); }

  Engine engine{EngineConfig{.seed = 3}};
  GameController* gc = nullptr;
  WindowManager* wm = nullptr;
  FloatingJoystick* joystick = nullptr;
  RectTransform* knob = nullptr;
  GameObject* character = nullptr;
  PlayerTouchMovement* move = nullptr;
};

// The joystick sits wholly on screen, its centre at least half its size
// (W / 8 = 67.5 px) from every edge.
TEST_F(TouchMovementTest, JoystickAppearsWhereTheFingerTouchesClampedToTheScreen) {
  EXPECT_EQ(move->JoystickSize, Vector2(135, 135)) << "W / 4 from the width only";
  const struct {
    Vector2 touch, placed;
  } cases[] = {
      {{270, 300}, {270, 300}},    {{200, 960}, {200, 892.5f}}, {{540, 0}, {472.5f, 67.5f}},
      {{120, 20}, {120, 67.5f}},   {{539, 900}, {472.5f, 892.5f}},
  };
  for (auto& c : cases) {
    Down(0, c.touch);
    engine.Step(kDt);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(StickAt(), c.placed) << c.touch.x << ", " << c.touch.y;
    EXPECT_EQ(joystick->rect()->sizeDelta(), Vector2(135, 135));
    EXPECT_EQ(knob->sizeDelta(), Vector2(45, 45));
    Up(0, c.touch);
    engine.Step(kDt);
    EXPECT_FALSE(Shown());
  }
  // From a corner the knob still travels the full W / 8 toward it.
  Down(0, {540, 960});
  engine.Step(kDt);
  Move(0, {800, 1200});
  engine.Step(kDt);
  EXPECT_NEAR(glm::length(knob->anchoredPosition()), 67.5f, 1e-3f);
  EXPECT_NEAR(glm::length(move->MovementAmount()), 1.f, 1e-5f);
}

// The knob follows the finger up to its rim; the character walks along the
// stick, x to world x and y to world z, and turns toward where it goes.
TEST_F(TouchMovementTest, DragWalksAlongTheStickAndTheBodyTurnsThatWay) {
  Down(0, {270, 300});
  Run(0.5f);
  EXPECT_EQ(At(), Vector3(0)) << "a finger held still does not move the character";
  EXPECT_EQ(Param("velocityY"), 0);

  Move(0, {270 + 30, 300});  // inside the rim
  engine.Step(kDt);
  EXPECT_EQ(knob->anchoredPosition(), Vector2(30, 0));
  EXPECT_NEAR(move->MovementAmount().x, 30 / 67.5f, 1e-5f);

  Move(0, {270, 300 + 500});  // far past it
  Run(2);
  EXPECT_EQ(knob->anchoredPosition(), Vector2(0, 67.5f));
  EXPECT_EQ(move->MovementAmount(), Vector2(0, 1));
  EXPECT_NEAR(At().x, 0.05f, 0.05f);
  EXPECT_GT(At().z, 15) << "about 10 m/s once up to speed";
  EXPECT_NEAR(Param("velocityY"), 1, 1e-5f);
  EXPECT_NEAR(math::DeltaAngle(0, move->body->eulerAngles().y), 0, 1);

  Move(0, {270 - 500, 300});
  Run(1);
  EXPECT_NEAR(math::DeltaAngle(move->body->eulerAngles().y, 270), 0, 1) << "faces -x";
  EXPECT_LT(move->tiltX, 0) << "the view's swing leans the stick's way";
}

// Lifting stops the character at once; the walk fades over about a third of a second.
TEST_F(TouchMovementTest, LiftingStopsAtOnceWhileTheWalkFades) {
  Down(0, {270, 300});
  Move(0, {270, 400});
  Run(1);
  Up(0, {270, 400});
  engine.Step(kDt);
  Vector3 stoppedAt = At();
  EXPECT_EQ(move->tmpSpeed, 0);
  EXPECT_EQ(move->movementFinger, 0u);
  EXPECT_FALSE(Shown());
  EXPECT_GT(Param("velocityY"), 0.5f) << "the walk fades, it does not cut";
  Run(1);
  EXPECT_EQ(At(), stoppedAt);
  EXPECT_LT(Param("velocityY"), 0.05f);
}

// A touch that begins over the interface never steers, not even once it slides
// off; a second finger never takes over, not even after the first lifts.
TEST_F(TouchMovementTest, InterfaceTouchesAndSecondFingersNeverSteer) {
  Down(0, {50, 50});  // on the button
  Move(0, {300, 500});
  Run(0.5f);
  EXPECT_EQ(move->movementFinger, 0u);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(At(), Vector3(0));
  Up(0, {300, 500});

  Down(0, {270, 300});
  Move(0, {270, 400});
  engine.Step(kDt);
  uint64_t first = move->movementFinger;
  ASSERT_NE(first, 0u);
  Down(1, {400, 600});
  Move(1, {500, 600});
  engine.Step(kDt);
  EXPECT_EQ(move->movementFinger, first);
  EXPECT_EQ(StickAt(), Vector2(270, 300)) << "the second finger does not move the joystick";
  EXPECT_EQ(move->MovementAmount(), Vector2(0, 1));

  Up(0, {270, 400});
  Move(1, {300, 600});
  Run(0.5f);
  Vector3 at = At();
  EXPECT_EQ(move->movementFinger, 0u);
  Run(0.5f);
  EXPECT_EQ(At(), at) << "finger 1 went down while finger 0 steered: it never steers";
}

// Fingers the movement never took, moves without a down and a screen resize in
// the middle of a drag leave no stuck joystick.
TEST_F(TouchMovementTest, StrayFingersAndAResizeLeaveNoStuckJoystick) {
  Finger stranger;
  stranger.id = 999;
  stranger.screenPosition = {10, 10};
  move->HandleFingerMove(stranger);
  move->HandleLostFinger(stranger);
  Move(3, {100, 100});  // never went down
  engine.Step(kDt);
  EXPECT_EQ(move->MovementAmount(), Vector2(0));
  EXPECT_FALSE(Shown());

  Down(0, {270, 300});
  Move(0, {270, 400});
  Run(0.2f);
  Screen::width = 1080;
  Screen::height = 700;
  Move(0, {900, 400});
  Run(0.2f);
  EXPECT_NEAR(glm::length(move->MovementAmount()), 1.f, 1e-5f) << "still steering after the resize";
  Up(0, {900, 400});
  engine.Step(kDt);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(move->MovementAmount(), Vector2(0));

  // The level flow lets go of the finger while it is held: no creeping on.
  Down(0, {270, 300});
  Move(0, {270, 400});
  Run(0.2f);
  move->movementFinger = 0;
  engine.Step(kDt);
  Vector3 at = At();
  Run(0.5f);
  EXPECT_EQ(At(), at);
  EXPECT_FALSE(Shown());
  Move(0, {270, 200});
  Up(0, {270, 200});
  Run(0.1f);
  EXPECT_EQ(At(), at);
}

// While the player may not move, finger moves are ignored, the character
// stands and the stick's effects fade, but the body still turns.
TEST_F(TouchMovementTest, NoMovingWhileThePlayerMayNotMove) {
  Down(0, {270, 300});
  Move(0, {370, 300});
  Run(0.5f);
  gc->playerCanMove = false;
  Vector3 at = At();
  Vector2 knobAt = knob->anchoredPosition();
  Move(0, {270, 500});
  move->tmpBody->localEulerAngles({0, 180, 0});
  Run(1);
  EXPECT_EQ(At(), at);
  EXPECT_EQ(knob->anchoredPosition(), knobAt);
  EXPECT_LT(std::abs(Param("velocityY")), 0.1f);
  EXPECT_LT(std::abs(move->tiltX), 0.1f);
  EXPECT_NEAR(math::DeltaAngle(move->body->localEulerAngles().y, 180), 0, 1);

  gc->playerCanMove = true;
  Up(0, {270, 500});
  Down(1, {270, 300});
  engine.Step(kDt);
  gc->playerCanMove = false;
  Down(2, {100, 700});
  engine.Step(kDt);
  EXPECT_EQ(StickAt(), Vector2(270, 300));
}

// With a target the character strafes: the stick is read against the body's
// facing, and the body keeps facing the target.
TEST_F(TouchMovementTest, WithATargetTheCharacterStrafesFacingIt) {
  GameObject* zombie = engine.CreateGameObject("Zombie");
  zombie->transform()->position({0, 0, 100});
  move->target = zombie->transform();
  Down(0, {270, 300});
  Move(0, {370, 300});  // full right
  Run(1.5f);
  Vector3 toZombie = zombie->transform()->position() - At();
  float wanted = glm::degrees(std::atan2(toZombie.x, toZombie.z));
  EXPECT_NEAR(math::DeltaAngle(move->body->eulerAngles().y, wanted), 0, 2) << "faces the target";
  // Right on the stick is mostly sideways to a body that faces almost +z.
  float theta = glm::radians(move->body->eulerAngles().y);
  EXPECT_NEAR(Param("velocityX"), std::cos(theta), 0.02f);
  EXPECT_NEAR(Param("velocityY"), std::sin(theta), 0.02f);
  EXPECT_GT(Param("velocityX"), 0.95f);
  EXPECT_EQ(move->torsoRig->weight(), 1);
  EXPECT_NEAR(move->torsoTarget->position().y, 0.3f, 1e-4f);

  Move(0, {270, 400});  // toward the target: half a metre a second faster
  Run(2);
  Vector3 a = At();
  Run(1);
  EXPECT_NEAR(glm::length(At() - a), 10.5f, 0.1f);
  EXPECT_GT(Param("velocityY"), 0.95f);

  move->target.Reset();
  Run(0.1f);
  EXPECT_EQ(move->torsoRig->weight(), 0);
  EXPECT_EQ(move->torsoTarget->localPosition(), Vector3(0, 0, 1));
}

// Only the active character listens: the handlers go with the behaviour.
TEST_F(TouchMovementTest, OnlyTheActiveCharacterListens) {
  GameObject* other = MakeCharacter("CaveCharacter");
  other->SetActive(false);
  Down(0, {270, 300});
  Move(0, {270, 400});
  Run(0.5f);
  EXPECT_EQ(other->transform()->position(), Vector3(0));
  EXPECT_GT(At().z, 1);
  Up(0, {270, 400});

  character->SetActive(false);
  other->SetActive(true);
  Down(0, {270, 300});
  Move(0, {370, 300});
  Run(0.5f);
  EXPECT_GT(other->transform()->position().x, 1);
  EXPECT_FALSE(character->activeSelf());
}

}  // namespace
