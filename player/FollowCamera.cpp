#include "player/FollowCamera.h"

#include <algorithm>

#include "motion/SineRotate.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/tween/Tweens.h"
#include "player/PlayerTouchMovement.h"

using namespace mf;

namespace {
constexpr float kFollowRate = 5;  // per second
const Vector3 kDefaultRotation{40, 0, 0};
const Vector3 kDefaultMove{0, 0, -25};
}  // namespace

// The screen-shape layout and the play-field bounds come with the camera feature.
void FollowCamera::Start() {}

void FollowCamera::LateUpdate() {
  if (stopFollow || !objToFollow) return;
  Vector3 desired = objToFollow->transform()->position() + offset;
  Vector3 at = transform()->position();
  float k = std::clamp(kFollowRate * Time::deltaTime, 0.f, 1.f);
  transform()->position(at + (desired - at) * k);
}

void FollowCamera::DefaultFollow() {
  stopFollow = false;
  Tweens::Kill(transform());
  if (rotTrans) Tweens::Kill(rotTrans.Get());
  if (moveTrans) Tweens::Kill(moveTrans.Get());
  if (rotTrans) Tweens::LocalEuler(rotTrans.Get(), kDefaultRotation, 0.3f).Ease(Ease::InOutSine);
  if (moveTrans) Tweens::LocalMove(moveTrans.Get(), kDefaultMove, 0.3f).Ease(Ease::InOutSine);
}

Coroutine FollowCamera::GoToPosAndBackEnum(std::vector<Vector3> points, float delay) {
  Log::InfoF("camera: tour over ", points.size(), " point(s) after ", delay, " s requested");
  co_await WaitForSeconds(delay);
}

void RegisterFollowCameraTypes() {
  TypeRegistry::Instance()
      .Component<FollowCamera>("FollowCamera")
      .Field("objToFollow", &FollowCamera::objToFollow)
      .Field("offset", &FollowCamera::offset)
      .Field("rotTrans", &FollowCamera::rotTrans)
      .Field("moveTrans", &FollowCamera::moveTrans)
      .Field("mainTrans", &FollowCamera::mainTrans)
      .Field("shakerSin", &FollowCamera::shakerSin);
}
