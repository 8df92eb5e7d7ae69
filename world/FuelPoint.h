#pragma once
// Where the character delivers its fuel: unit by unit from the back-pack into
// the level's store, until the store reaches the goal and the level completes.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class TextMesh;
class Transform;
}  // namespace mf

class FuelPoint : public mf::Behaviour {
 public:
  mf::Ref<mf::Transform> fuelPos;  // where flying fuel lands
  mf::Ref<mf::TextMesh> fuelTxt;
  float tmpTimer = 0;
  float maxTime = kStartInterval;  // seconds per unit
  bool isComplete = false;

  static constexpr float kStartInterval = 0.08f;
  static constexpr float kSpeedUp = 0.002f;  // seconds less per unit delivered

  void Start() override;
  void OnTriggerEnter(mf::Collider& other) override;
  void OnTriggerStay(mf::Collider& other) override;
  void OnTriggerExit(mf::Collider& other) override;

  void SetFuel();
};

void RegisterFuelPointTypes();
