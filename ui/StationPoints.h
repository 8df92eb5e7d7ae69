#pragma once
// The stations' trigger volumes in a village: walking in turns the camera and
// slides the station's panel in; walking out of an upgrade station slides it
// away (the armory closes only by its close button). None opens while the
// minigun power-up runs.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/sched/Coroutine.h"

namespace mf {
class Transform;
}

class GunUpgradePoint : public mf::Behaviour {
 public:
  void OnTriggerEnter(mf::Collider& other) override;
  void OnTriggerExit(mf::Collider& other) override;
};

class HealthPoint : public mf::Behaviour {
 public:
  void OnTriggerEnter(mf::Collider& other) override;
  void OnTriggerExit(mf::Collider& other) override;
};

class ArmoryPoint : public mf::Behaviour {
 public:
  static constexpr float kTallScreenCameraY = -1.27f;

  mf::Ref<mf::Transform> camPos;     // authored: the camera's view
  mf::Ref<mf::Transform> playerPos;  // authored: where the player waits

  void OnTriggerEnter(mf::Collider& other) override;
  mf::Coroutine SetPos();
};

void RegisterStationPointTypes();
