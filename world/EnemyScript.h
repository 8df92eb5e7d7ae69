#pragma once
// A zombie: wanders on the navigation mesh, chases the character within gun
// reach, strikes at close range, takes shots, towers and the car, and dies
// into a ragdoll. SpiderEnemy stands and spits projectiles instead.
// Every enabling rescales health by the record's level and may put armour on.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Assets.h"
#include "platform/sched/Coroutine.h"

namespace mf {
class Animator;
class Collider;
class Engine;
class GameObject;
class Material;
class MeshRenderer;
class NavMeshAgent;
class Outline;
class ParticleSystem;
class Rigidbody;
class Transform;
}  // namespace mf

class HealthScript;

class EnemyScript : public mf::Behaviour {
 public:
  bool backToPos = false;              // guard: stays near startPos
  mf::Vector3 startPos{0, 0, 0};       // position at the end of the first frame
  mf::Ref<mf::Outline> outline;
  mf::Ref<mf::Transform> hitPos;       // where the character aims
  mf::Ref<mf::ParticleSystem> bloodParticle;
  mf::TemplateRef bloodExplode;
  mf::Ref<mf::GameObject> shadow;
  mf::Ref<HealthScript> healthBar;
  mf::Ref<mf::MeshRenderer> rend;
  std::vector<mf::Ref<mf::MeshRenderer>> rends;
  mf::Ref<mf::NavMeshAgent> agent;
  mf::Ref<mf::Transform> player;       // the character being chased; empty when idle
  std::vector<mf::Ref<mf::GameObject>> armors;
  mf::Ref<mf::Animator> anim;
  bool inRoad = false;                 // on a car-level road part: never wanders
  int maxCollectibe = 6;
  int maxHealth = 100;
  int health = 100;
  int hitPower = 5;
  float tmpSpeed = 0;
  float tmpPosTimer = 0;               // seconds until the next idle destination
  float tmpHitTimer = 0;
  float tmpGetHitTimer = 0;            // seconds the health bar stays visible
  float hitTimer = 0;
  std::vector<mf::Ref<mf::Rigidbody>> rigids;
  std::vector<mf::Ref<mf::Collider>> cols;

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;

  float HitTimer() const { return hitTimer; }
  void HitTimer(float v);

  // Damage from a shot or a tower; _dir is the unit direction from the shooter
  // (zero from towers). True when the zombie is dead, already or by this hit.
  bool GetHit(int _amount, const mf::Vector3& _dir);
  bool HealthSet(int _amount);
  void OnDead(const mf::Vector3& _dir);
  void Ragdolled(const mf::Vector3& _dir, bool _addForce, float _speed);
  void HitByCar(const mf::Vector3& _dir, float _speed);
  void CallEnemyToPos(const mf::Vector3& _pos);
  void SetPlayer(mf::Transform* _player);
  virtual void EnemyAct();
  bool IsDead() const { return health < 1; }

 protected:
  mf::Coroutine StartEnum();
  // Sets the agent's destination; a missing or disabled agent ignores it.
  void GoTo(const mf::Vector3& _pos);
  void ThrowArmor(mf::GameObject* _piece);
  void Darken();

 private:
  // The dead body's own materials, one per material its parts shared, so a
  // corpse costs a few draw batches rather than one per part: the index of
  // the set of kept copies it greys in (-1 until it starts to).
  int fadeSet_ = -1;
};

// Room for play (Engine::KeepRoom, a quarter more than is live) once a
// level's zombies are made: at the end of the frame after, when they have
// started. The level runs it as it fills, where loading allocates anyway; in
// play the room serves what goes past the level's count.
mf::Coroutine KeepRoomForPlay(mf::Engine& engine);

void RegisterEnemyScriptTypes();
