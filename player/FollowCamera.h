#pragma once
// The camera rig of a level: glides after the character at an offset, kept
// inside the play field, yaws a little with the stick; stations and tours take
// it away for fixed views and hand it back. The rig is a chain: root (this,
// moved in world space) -> rotTrans (viewing angle) -> moveTrans (viewing
// distance) -> mainTrans (the camera).
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/sched/Coroutine.h"
#include "platform/tween/Ease.h"

namespace mf {
class RectTransform;
class Transform;
}  // namespace mf

class SineRotate;
class PlayerTouchMovement;

// floor(main camera's aspect (width / height) × 1000): 461 on a 9 × 19.5
// phone, 562 on 9 × 16, 750 on a 3 × 4 tablet.
int AspectFigure();
constexpr int kTallScreenMaxAspect = 530;  // at or below: tall-screen layout
constexpr int kWideScreenMinAspect = 594;  // at or above: wide-screen canvas

class FollowCamera : public mf::Behaviour {
 public:
  mf::Ref<PlayerTouchMovement> objToFollow;
  mf::Ref<mf::Transform> simpleObjToFollow;  // followed instead while the character is not
  mf::Vector3 offset{0, 0, 0};               // metres from the followed object
  bool stopFollow = false;
  bool resticts = false;  // whether the play-field bounds apply
  mf::Ref<mf::Transform> minPosTrans;
  mf::Ref<mf::Transform> maxPosTrans;
  mf::Vector3 minPos{0, 0, 0};  // x and z used
  mf::Vector3 maxPos{0, 0, 0};
  mf::Ref<mf::Transform> rotTrans;
  mf::Ref<mf::Transform> moveTrans;
  mf::Ref<mf::Transform> mainTrans;
  mf::Ref<SineRotate> shakerSin;
  bool isX = false;  // tall screen

  static constexpr float kMaxSpeed = 5;        // per second
  static constexpr float kSideMargin = 3;      // metres inside the field in x
  static constexpr float kDepthMargin = 6;     // metres inside the field in z
  static constexpr float kTourLeg = 0.7f;      // seconds flying to a tour point
  static constexpr float kTourStop = 2;        // seconds per tour point, the flight included
  // Metres along the ground that a tall screen's view looks ahead of the
  // followed point: it then shows as much floor behind the character as a
  // 9 x 16 screen and spends the rest of its height on the field ahead.
  static constexpr float kTallScreenLookAhead = 4.3f;

  void Start() override;
  void LateUpdate() override;

  void Shake(bool shake);
  void GoToMap() { stopFollow = true; }
  void GoToGame() { stopFollow = false; }
  // A close view while the character stays followed.
  void ChangeRotAndMove(const mf::Vector3& rot, const mf::Vector3& move);
  // Leaves the character and flies to a fixed view.
  void GoToPos(const mf::Vector3& rot, const mf::Vector3& move, const mf::Vector3& pos);
  // Back to following with the default view.
  void DefaultFollow();
  // A tour over points of interest after a delay; the player waits meanwhile.
  void GoToPosAndBack(const mf::Vector3& pos, float delay);
  void GoToPosAndBack(std::vector<mf::Vector3> positions, float delay);
  mf::Coroutine GoToPosAndBackEnum(std::vector<mf::Vector3> points, float delay);

  float followSpeed() const { return speed; }

 private:
  // Tall screens only: tweens the camera's place in the rig.
  void FrameCamera(const mf::Vector3& local, float duration, mf::Ease ease);

  float speed = 0;
};

// Adapts the interface to the screen's shape once, shortly after start.
class CameraScript : public mf::Behaviour {
 public:
  static inline CameraScript* _Instance = nullptr;

  std::vector<mf::Ref<mf::RectTransform>> topPos;     // along the top edge
  std::vector<mf::Ref<mf::RectTransform>> bottomPos;  // along the bottom edge

  static constexpr float kCheckDelay = 0.2f;  // seconds after creation

  void Awake() override;
  void OnDestroy() override;
  void Check();
};

void RegisterFollowCameraTypes();
