#pragma once
// The reach sphere around the character: a sphere trigger whose radius is the
// range of the gun in hand. Zombies entering and leaving keep the player
// controller's list of zombies in reach.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class Collider;
class SphereCollider;
class Transform;
}  // namespace mf

class EnemyScript;

class ZombieDetector : public mf::Behaviour {
 public:
  mf::Ref<mf::Transform> player;  // the character's root, with the player controller

  void OnTriggerEnter(mf::Collider& other) override;
  void OnTriggerExit(mf::Collider& other) override;
  // The sphere trigger on this object.
  mf::SphereCollider* Sphere() const;
};

// The zombie behind a collider tagged "enemy", or null.
EnemyScript* EnemyOf(mf::Collider& other);

void RegisterZombieDetectorTypes();
