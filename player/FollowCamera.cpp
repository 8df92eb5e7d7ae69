/*
 * Moves the level's camera rig and adapts view and canvas to the screen's shape. LateUpdate writes
 * the root's position while something is followed, and tweens move the root during fixed views and
 * tours; stopFollow decides whether the character is followed. Angle, distance and camera place
 * sit on separate child transforms, so they can be tweened while the root keeps following. Start
 * must run before the bounds are used, as it works them out and sets isX, which gates the
 * tall-screen framing.
 */
#include "player/FollowCamera.h"

#include <algorithm>
#include <cmath>

#include "motion/SineRotate.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "player/PlayerTouchMovement.h"
#include "progress/GameController.h"
#include "ui/WindowManager.h"

using namespace mf;

namespace {

const Vector3 kDefaultRotation{40, 0, 0};
const Vector3 kDefaultMove{0, 0, -25};
// Tall screens pull the camera 6 m back, which keeps the width of a 9 x 16
// view. While following, their extra height goes ahead of the character (up
// the screen), where the piles and zombies to walk to are: the camera rises
// along its own up axis, which moves the point looked at kTallScreenLookAhead
// along the ground at the default 40-degree view. Close and fixed views keep
// their subject centred.
const Vector3 kTallScreenCamera{0, 0, -6};
// The rise is 4.3 × sin 40°, about 2.76 m; divided by sin 40° again where the view meets the
// ground, it gives the 4.3 m of look-ahead. It reads kDefaultRotation while being initialised, so
// it has to stay below it.
const Vector3 kTallScreenFollowCamera{
    0, FollowCamera::kTallScreenLookAhead * std::sin(kDefaultRotation.x * math::kDeg2Rad), -6};
const Vector2 kWideReference{1080, 600};
constexpr float kTiltDegrees = 6;

// Reached from both FollowCamera::Start and CameraScript::Check; the second call only sets the
// same resolution again.
void UseWideCanvas() {
  WindowManager* wm = WindowManager::_instance;
  if (!wm) return;
  if (auto* scaler = wm->gameObject()->GetComponent<CanvasScaler>()) scaler->referenceResolution(kWideReference);
}

void SetPlayerCanMove(bool v) {
  if (GameController::_instance) GameController::_instance->playerCanMove = v;
}

}  // namespace

// With no main camera and a screen height of 0 the result is 0, which callers treat as a tall
// screen. The small term added before the floor makes 0.53 give 530 and not 529, and 530 still
// counts as tall.
int AspectFigure() {
  float aspect = 0;
  if (Camera* cam = Camera::main()) aspect = cam->aspect();
  else if (Screen::height > 0) aspect = static_cast<float>(Screen::width) / static_cast<float>(Screen::height);
  // Ratios like 0.53 are stored a hair below their decimal value.
  return static_cast<int>(std::floor(aspect * 1000 + 1e-3f));
}

// --- FollowCamera ----------------------------------------------------------------------

void FollowCamera::Start() {
  // A figure between the two limits, such as 562, leaves both camera and canvas as authored.
  int a = AspectFigure();
  if (a <= kTallScreenMaxAspect) {
    if (mainTrans) mainTrans->localPosition(kTallScreenFollowCamera);
    isX = true;
  } else if (a >= kWideScreenMinAspect) {
    UseWideCanvas();
  }
  // Field corners at z 0 and 50 give bounds 6 and 44; on a tall screen they shift to 1.7 and 39.7.
  // The corners are read only here, so moving them later does not move the bounds.
  if (resticts && minPosTrans && maxPosTrans) {
    Vector3 lo = minPosTrans->position();
    Vector3 hi = maxPosTrans->position();
    minPos.x = lo.x + kSideMargin;
    minPos.z = lo.z + kDepthMargin;
    maxPos.x = hi.x - kSideMargin;
    maxPos.z = hi.z - kDepthMargin;
    // The bounds hold the point looked at, so at the field's edges a tall
    // screen frames what any other screen does.
    if (isX) {
      minPos.z -= kTallScreenLookAhead;
      maxPos.z -= kTallScreenLookAhead;
    }
  }
}

void FollowCamera::LateUpdate() {
  const float dt = Time::deltaTime;
  Transform* rig = transform();
  Vector3 desired;
  // Three cases: the character, the substitute object while the character is let go, or nothing.
  // In the last case the early return leaves the root to whatever tween is moving it.
  bool followingCharacter = !stopFollow && objToFollow;
  if (followingCharacter) {
    desired = objToFollow->transform()->position() + offset;
    if (resticts) {
      // Should a bound pair cross, the lower bound wins.
      desired.x = std::max(std::min(desired.x, maxPos.x), minPos.x);
      desired.z = std::max(std::min(desired.z, maxPos.z), minPos.z);
    }
  } else if (stopFollow && simpleObjToFollow) {
    desired = simpleObjToFollow->position() + offset;
  } else {
    return;
  }
  // The first approach is gentle: the rate grows to 5 within about a second.
  if (speed < kMaxSpeed) speed += kMaxSpeed * dt;
  Vector3 at = rig->position();
  // Covers a share of the remaining gap: at full rate and 0.02 s that is a tenth. The clamp keeps
  // a long frame from overshooting the target.
  rig->position(at + (desired - at) * math::Clamp01(dt * speed));
  if (followingCharacter) rig->localEulerAngles({0, objToFollow->tiltX * kTiltDegrees, 0});
}

void FollowCamera::Shake(bool shake) {
  if (shakerSin) shakerSin->amount = shake ? 1.f : 0.f;
}

// Other screens return early and keep the camera's authored place in the rig. The kill drops a
// framing still in progress, so two tweens never pull the camera to different places.
void FollowCamera::FrameCamera(const Vector3& local, float duration, Ease ease) {
  if (!isX || !mainTrans) return;
  Tweens::Kill(mainTrans.Get());
  Tweens::LocalMove(mainTrans.Get(), local, duration).Ease(ease);
}

// Leaves stopFollow and the root alone, so the character stays followed if it was. OutBack swings
// slightly past the new angle before settling on it.
void FollowCamera::ChangeRotAndMove(const Vector3& rot, const Vector3& move) {
  FrameCamera(kTallScreenCamera, 0.6f, Ease::OutSine);
  if (rotTrans) {
    Tweens::Kill(rotTrans.Get());
    Tweens::LocalEuler(rotTrans.Get(), rot, 0.6f).Ease(Ease::OutBack);
  }
  if (moveTrans) {
    Tweens::Kill(moveTrans.Get());
    Tweens::LocalMove(moveTrans.Get(), move, 0.6f).Ease(Ease::OutSine);
  }
}

void FollowCamera::GoToPos(const Vector3& rot, const Vector3& move, const Vector3& pos) {
  // Set before the tweens start, so that LateUpdate no longer steers the root toward the character
  // while it flies to pos.
  stopFollow = true;
  Tweens::Kill(transform());
  Tweens::Move(transform(), pos, 0.5f).Ease(Ease::InOutSine);
  // Turning the root to identity takes out the yaw that LateUpdate left there, so rot alone sets
  // the viewing angle.
  Tweens::Rotate(transform(), Quaternion(1, 0, 0, 0), 0.5f).Ease(Ease::InOutSine);
  ChangeRotAndMove(rot, move);
}

// The root gets no tween back: its running ones are killed and LateUpdate glides it home from
// wherever it stands. Angle, distance and framing return to their defaults in 0.3 s.
void FollowCamera::DefaultFollow() {
  stopFollow = false;
  Tweens::Kill(transform());
  if (rotTrans) {
    Tweens::Kill(rotTrans.Get());
    Tweens::LocalEuler(rotTrans.Get(), kDefaultRotation, 0.3f).Ease(Ease::InOutSine);
  }
  if (moveTrans) {
    Tweens::Kill(moveTrans.Get());
    Tweens::LocalMove(moveTrans.Get(), kDefaultMove, 0.3f).Ease(Ease::InOutSine);
  }
  FrameCamera(kTallScreenFollowCamera, 0.3f, Ease::InOutSine);
}

void FollowCamera::GoToPosAndBack(const Vector3& pos, float delay) { GoToPosAndBack(std::vector<Vector3>{pos}, delay); }

void FollowCamera::GoToPosAndBack(std::vector<Vector3> positions, float delay) {
  StartCoroutine(GoToPosAndBackEnum(std::move(positions), delay));
}

// The points are taken by value because the coroutine outlives the call that started it. The
// player is held from the start, but the camera keeps following until the delay is over. With a
// delay of 1 s and two points the tour lasts 5 s: each stop is 0.7 s of flight and 1.3 s of rest.
// The points are positions of the root, not of the camera itself.
Coroutine FollowCamera::GoToPosAndBackEnum(std::vector<Vector3> points, float delay) {
  SetPlayerCanMove(false);
  co_await WaitForSeconds(delay);
  stopFollow = true;
  for (const Vector3& p : points) {
    Tweens::Kill(transform());
    Tweens::Move(transform(), p, kTourLeg).Ease(Ease::OutSine);
    co_await WaitForSeconds(kTourStop);
  }
  SetPlayerCanMove(true);
  stopFollow = false;
}

// --- CameraScript -------------------------------------------------------------------------

void CameraScript::Awake() {
  _Instance = this;
  Invoke([this] { Check(); }, kCheckDelay);
}

void CameraScript::OnDestroy() {
  // Clears the pointer only if it is still this object's, so a newer instance that has taken over
  // stays registered.
  if (_Instance == this) _Instance = nullptr;
}

// Positions are set outright, not shifted, so each listed element on a tall screen ends at x 0
// whatever was authored.
void CameraScript::Check() {
  int a = AspectFigure();
  if (a <= kTallScreenMaxAspect) {
    for (auto& r : topPos)
      if (r) r->anchoredPosition({0, -70});
    for (auto& r : bottomPos)
      if (r) r->anchoredPosition({0, 60});
  } else if (a >= kWideScreenMinAspect) {
    UseWideCanvas();
  }
}

void RegisterFollowCameraTypes() {
  auto& reg = TypeRegistry::Instance();
  // minPos, maxPos and isX are left out because Start works them out.
  reg.Component<FollowCamera>("FollowCamera")
      .Field("objToFollow", &FollowCamera::objToFollow)
      .Field("simpleObjToFollow", &FollowCamera::simpleObjToFollow)
      .Field("offset", &FollowCamera::offset)
      .Field("resticts", &FollowCamera::resticts)
      .Field("minPosTrans", &FollowCamera::minPosTrans)
      .Field("maxPosTrans", &FollowCamera::maxPosTrans)
      .Field("rotTrans", &FollowCamera::rotTrans)
      .Field("moveTrans", &FollowCamera::moveTrans)
      .Field("mainTrans", &FollowCamera::mainTrans)
      .Field("shakerSin", &FollowCamera::shakerSin);
  reg.Component<CameraScript>("CameraScript")
      .Field("topPos", &CameraScript::topPos)
      .Field("bottomPos", &CameraScript::bottomPos);
}
