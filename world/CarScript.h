#pragma once
// The car of the car level: drives itself along the road (the level's z),
// steers sideways by finger drags, turns and spins its wheels, rams zombies
// into ragdolls and counts the combo that switches on the grinder.
// Inside the car object the lateral axis is its local z and the along axis its
// local x: the object is placed turned so that its local z lies across the road.
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace mf {
class GameObject;
class Transform;
}  // namespace mf

class SinClass;

class CarScript : public mf::Behaviour {
 public:
  // Authored.
  std::vector<mf::Ref<SinClass>> sins;  // their amount follows the throttle
  std::vector<mf::Ref<mf::Transform>> tiers;       // all wheels: spin
  std::vector<mf::Ref<mf::Transform>> frontTiers;  // front wheels: steer
  mf::Ref<mf::Transform> wholeRot;
  mf::Ref<mf::Transform> bodyRot;
  mf::Ref<mf::Transform> steeringWheel;
  mf::Ref<mf::Transform> carPosition;  // moves toward posToGo
  mf::Ref<mf::Transform> cameraPosition;
  mf::Ref<mf::Transform> cameraRot;
  mf::Ref<mf::Transform> bumpTrans;
  mf::Ref<mf::GameObject> grinder;
  float speed = 0;             // throttle, rises to 1 over the first second
  float maxSpeed = 2;          // falls to 0 once the level's time is out
  float moveAmount = 10;       // metres: lateral limit of posToGo
  float pixelAmount = 200;     // drag scale
  float maxSteering = 30;      // degrees
  float maxSteeringWheel = 20; // degrees
  float maxWholeRot = 10;      // degrees per metre of lag, and the limit
  float maxBodyRot = 5;        // degrees per metre of lag, and the limit
  float maxCamRot = 1;         // degrees per metre of lag, and the limit
  float maxCameraPos = 5;      // metres

  float grinderTimer = 0;  // seconds of grinder left
  float comboTimer = 0;    // seconds since the last kill
  int combo = 0;
  mf::Vector2 lastFingerPos{0, 0};
  // Target local position of carPosition: z lateral, x along.
  mf::Vector3 posToGo{0, 0, 0};
  float tmpSteering = 0;

  static constexpr float kGrinderSeconds = 10;
  static constexpr int kGrinderCombo = 10;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(mf::Collider& other) override;
  void StartGrinder();

 private:
  void Drag(const mf::Vector2& fingerPos);
  void Rammed(mf::GameObject* zombie);
  uint64_t finger_ = 0;  // the primary finger while it is held (0: none)
  mf::Vector3 volumeCenter_{0, 0, 0};
};

void RegisterCarScriptTypes();
