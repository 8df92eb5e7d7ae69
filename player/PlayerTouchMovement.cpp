/*
 * Finger events set movementFinger and movementAmount, and Update turns these into root movement,
 * animator values and facing. Facing has two stages: tmpBody snaps to the wanted direction and
 * body eases after it. Input is subscribed to in OnEnable and dropped in OnDisable or OnDestroy.
 * Other code steers this component from outside by setting target, by zeroing movementFinger or
 * through the shared playerCanMove flag, so Update reads them afresh each frame.
 */
#include "player/PlayerTouchMovement.h"

#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"
#include "player/FloatingJoystick.h"
#include "progress/GameController.h"
#include "ui/WindowManager.h"

using namespace mf;

namespace {

constexpr float kTiny = 0.00001f;

// Without a GameController movement is allowed.
bool PlayerCanMove() { return !GameController::_instance || GameController::_instance->playerCanMove; }

Vector2 Normalised(const Vector2& v) {
  float len = glm::length(v);
  return len <= kTiny ? Vector2(0) : v / len;
}

// Normalised linear interpolation, the short way round.
Quaternion Nlerp(const Quaternion& a, Quaternion b, float t) {
  // A quaternion and its negative are the same rotation; flipping one when the dot product is
  // negative makes the blend take the shorter arc.
  if (glm::dot(a, b) < 0) b = -b;
  // The weighted sum is shorter than a unit quaternion, so it is brought back to length 1.
  return glm::normalize(a * (1 - t) + b * t);
}

}  // namespace

void PlayerTouchMovement::OnEnable() {
  if (WindowManager::_instance) Joystick = WindowManager::_instance->joystick;
  if (Animator* a = anim.Get()) a->SetFloat("speed", 0);
  // A screen 1080 pixels wide gives a stick of 270, hence a knob travel of 135.
  float w = static_cast<float>(Screen::width) / 4;
  JoystickSize = {w, w};
  auto& input = gameObject()->engine().GetSystem<InputSystem>();
  // The handlers capture this, so the tokens are kept to remove them before the object goes away.
  tokens_[0] = input.OnFingerDown([this](const Finger& f) { HandleFingerDown(f); });
  tokens_[1] = input.OnFingerMove([this](const Finger& f) { HandleFingerMove(f); });
  tokens_[2] = input.OnFingerUp([this](const Finger& f) { HandleLostFinger(f); });
  ResetFinger();
}

void PlayerTouchMovement::OnDisable() { Unsubscribe(); }

void PlayerTouchMovement::OnDestroy() { Unsubscribe(); }

void PlayerTouchMovement::Unsubscribe() {
  InputSystem* input = gameObject()->engine().FindSystem<InputSystem>();
  for (int& token : tokens_) {
    if (token && input) input->Unsubscribe(token);
    // Zeroed tokens make a second call do nothing, which matters because disabling and destroying
    // both come here.
    token = 0;
  }
}

// Ends steering whether or not a joystick exists: the deflection is zeroed even when there is
// nothing to hide.
void PlayerTouchMovement::ResetFinger() {
  movementFinger = 0;
  if (FloatingJoystick* j = Joystick.Get()) {
    if (j->knob) j->knob->anchoredPosition({0, 0});
    j->gameObject()->SetActive(false);
  }
  movementAmount = {0, 0};
}

Vector2 PlayerTouchMovement::ClampStartPosition(const Vector2& start) const {
  // Keeps the whole stick on screen. With a width of 1080 and a half size of 135, a touch at x =
  // 50 puts the centre at 135 and one at 1000 puts it at 945. HandleFingerMove measures from that
  // centre, so a touch near an edge starts out deflected.
  const Vector2 half = JoystickSize / 2.f;
  const float w = static_cast<float>(Screen::width);
  const float h = static_cast<float>(Screen::height);
  Vector2 p = start;
  if (start.x < half.x) p.x = half.x;
  else if (start.x > w - half.x) p.x = w - half.x;
  if (start.y < half.y) p.y = half.y;
  else if (start.y > h - half.y) p.y = h - half.y;
  return p;
}

void PlayerTouchMovement::HandleFingerDown(const Finger& finger) {
  if (movementFinger != 0) return;  // one steering finger; a second never takes over
  if (WindowManager::_instance && WindowManager::_instance->IsPointerOverUIObject()) return;
  if (!PlayerCanMove()) return;
  // Claimed only after the checks above. A finger that lands on the UI or while movement is
  // blocked gets no id here, so its later moves are ignored.
  movementFinger = finger.id;
  movementAmount = {0, 0};
  FloatingJoystick* j = Joystick.Get();
  if (!j) return;
  j->gameObject()->SetActive(true);
  if (RectTransform* r = j->rect()) {
    r->sizeDelta(JoystickSize);
    r->anchoredPosition(ClampStartPosition(finger.screenPosition));
  }
  if (j->knob) j->knob->sizeDelta(JoystickSize / 3.f);
}

void PlayerTouchMovement::HandleFingerMove(const Finger& finger) {
  if (finger.id != movementFinger || movementFinger == 0 || !PlayerCanMove()) return;
  const float r = JoystickSize.x / 2;
  if (r <= 0) return;
  FloatingJoystick* j = Joystick.Get();
  // The drawn centre counts, as it may have been clamped; without a joystick the first touch point
  // stands in for it.
  Vector2 centre = j && j->rect() ? j->rect()->anchoredPosition() : finger.startScreenPosition;
  Vector2 d = finger.screenPosition - centre;
  // Caps the knob at the rim but keeps its direction. With a radius of 135, an offset of (270, 0)
  // becomes (135, 0) and an amount of (1, 0); (0, 54) stays and gives 0.4.
  Vector2 k = glm::length(d) > r ? Normalised(d) * r : d;
  tiltX = math::Smooth(tiltX, k.x / r, Time::deltaTime);
  if (j && j->knob) j->knob->anchoredPosition(k);
  movementAmount = k / r;
}

void PlayerTouchMovement::HandleLostFinger(const Finger& finger) {
  if (movementFinger == 0 || finger.id != movementFinger) return;
  ResetFinger();
}

void PlayerTouchMovement::Update() {
  // A finger released by the level flow must not leave the stick deflected:
  // the character would creep on by itself and the joystick would stay up.
  if (movementFinger == 0 && movementAmount != Vector2(0)) ResetFinger();

  const float dt = Time::deltaTime;
  const bool canMove = PlayerCanMove();
  const bool steering = movementFinger != 0 && canMove;
  // Each handle resolved once a frame.
  Animator* a = anim.Get();
  Transform* aim = target.Get();
  Transform* shown = body.Get();
  Transform* facing = tmpBody.Get();
  const float m = glm::length(movementAmount);
  float s = speed;

  if (steering && aim) {
    // The stick relative to the body's facing: walking toward the target is a
    // little faster, backing away a little slower.
    Vector2 n = Normalised(movementAmount);
    float yaw = shown ? shown->eulerAngles().y : 0;
    if (yaw >= 180) yaw -= 360;
    float theta = glm::radians(yaw);
    // Turns the stick from world axes into the body's own. With the body at yaw 90 and the stick
    // at (1, 0), forward is 1 and side is 0, so the walk-ahead animation plays.
    float forward = m * (n.y * std::cos(theta) + n.x * std::sin(theta));
    float side = m * (n.x * std::cos(theta) - n.y * std::sin(theta));
    if (a) {
      a->SetFloat("velocityY", forward * speedMultiplier);
      a->SetFloat("velocityX", side * speedMultiplier);
    }
    // Forward lies between -1 and 1, so a speed of 10 becomes 10.5 going straight ahead and 9.5
    // straight back.
    s = speed + 0.5f * forward;
  } else if (steering) {
    if (a) {
      a->SetFloat("velocityY", m * speedMultiplier);
      a->SetFloat("velocityX", 0);
    }
  } else {
    // The next walk builds up from standstill instead of resuming the old speed.
    tmpSpeed = 0;
    tiltX = math::Smooth(tiltX, 0, 3 * dt);
    if (a) {
      // Eased toward 0 rather than set, so the walk animation fades out.
      a->SetFloat("velocityY", math::Smooth(a->GetFloat("velocityY"), 0, 3 * dt));
      a->SetFloat("velocityX", math::Smooth(a->GetFloat("velocityX"), 0, 3 * dt));
    }
  }

  if (canMove) {
    // The deflection counts twice, here and again in the step below: half deflection at speed 10
    // tends to 5, and the step multiplies that by 0.5, giving 2.5 metres per second.
    if (m > 0) tmpSpeed = math::Smooth(tmpSpeed, s * m, 5 * dt);
    // A multiplier lowered to 0.5 is back at 1 after about a second.
    if (speedMultiplier < 1) speedMultiplier += 0.5f * dt;
    // The stick's vertical axis becomes world z; height is left alone.
    Vector3 d = Vector3(movementAmount.x, 0, movementAmount.y) * (tmpSpeed * speedMultiplier * dt);
    Transform* root = player.Get();
    if (root) root->position(root->position() + d);

    Transform* torso = torsoTarget.Get();
    AimRig* rig = torsoRig.Get();
    if (aim) {
      if (root) root->localRotation(Quaternion(1, 0, 0, 0));
      if (torso) torso->position(aim->position() + Vector3(0, 0.3f, 0));
      if (facing) {
        facing->LookAt(aim->position());
        // Only the yaw is kept, so a target above or below does not tilt the body.
        facing->localEulerAngles({0, facing->localEulerAngles().y, 0});
      }
      if (rig) rig->weight(1);
    } else {
      // A zero step has no direction to look in, so a standing character keeps its last facing.
      if (facing && d != Vector3(0)) facing->LookAt(facing->position() + d, {0, 1, 0});
      if (rig) rig->weight(0);
      if (torso) torso->localPosition({0, 0, 1});
    }
  }

  // Runs even while movement is blocked, so a direction set for a jump or a rope still shows. The
  // clamp stops overshoot on long frames: 0.2 s would give 1.4 and is cut to 1.
  if (shown && facing)
    shown->localRotation(Nlerp(shown->localRotation(), facing->localRotation(), math::Clamp01(7 * dt)));
}

void RegisterPlayerTouchMovementTypes() {
  TypeRegistry::Instance()
      .Component<PlayerTouchMovement>("PlayerTouchMovement")
      .Field("player", &PlayerTouchMovement::player)
      .Field("speed", &PlayerTouchMovement::speed)
      .Field("speedMultiplier", &PlayerTouchMovement::speedMultiplier)
      .Field("tmpSpeed", &PlayerTouchMovement::tmpSpeed)
      .Field("anim", &PlayerTouchMovement::anim)
      .Field("body", &PlayerTouchMovement::body)
      .Field("tmpBody", &PlayerTouchMovement::tmpBody)
      .Field("torsoTarget", &PlayerTouchMovement::torsoTarget)
      .Field("torsoRig", &PlayerTouchMovement::torsoRig);
}
