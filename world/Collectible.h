#pragma once
// A coin or fuel can dropped by a zombie or a crate: hops out of its source,
// lies still, and flies into the character's detector when touched.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/sched/Coroutine.h"
#include "game/Enums.h"

namespace mf {
class Transform;
}

class LevelScript;

class Collectible : public mf::Behaviour {
 public:
  CollectiblesEnum model = CollectiblesEnum::coin;
  mf::Ref<mf::Transform> insideTransform;  // the inner visual that hops

  static constexpr float kInertSeconds = 0.4f;  // not collectable while it hops out
  static constexpr float kCollectSeconds = 0.41f;

  void Start() override;
  void JumpOut(const mf::Vector3& _startPos);
  // Pulls the collectible into `_trans`; false (and it stays) for fuel on a full tank.
  bool Collect(mf::Transform* _trans);

 private:
  mf::Coroutine ColliderEnum();
  void Hop(float height);
};

// The character's pick-up volume: a trigger whose touches take collectibles.
class CollectibleDetector : public mf::Behaviour {
 public:
  // Pick-ups ride on the collector until they go: room for every drop lying
  // about (at most 40) and a fresh drop on it at once.
  static constexpr size_t kCarriedRoom = 64;
  void Awake() override;
  void OnTriggerEnter(mf::Collider& other) override;
};

// Grants a taken collectible's money or fuel and drops it from the level's
// pool: fuel 1..10 units into the tank, a coin level + 5..level + 15 money.
void GrantCollectible(LevelScript& _level, Collectible& _col);

void RegisterCollectibleTypes();
