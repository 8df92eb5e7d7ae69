#pragma once
// The player character's logic: the zombies in reach and the target, firing,
// health, death, the back-pack tank and the guide arrow. Movement itself is
// PlayerTouchMovement.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace mf {
class GameObject;
class NavMeshAgent;
class ParticleSystem;
class SpriteRenderer;
class Transform;
}  // namespace mf

class PlayerTouchMovement;
class EnemyScript;
class GunScript;
class HealthScript;
class ZombieDetector;

class PlayerController : public mf::Behaviour {
 public:
  mf::Ref<PlayerTouchMovement> touchMgmt;
  std::vector<mf::Ref<EnemyScript>> enemies;  // in reach, in order of entry
  static constexpr size_t kExpectedCrowd = 32;  // in reach at once, room kept from the start
  mf::Ref<EnemyScript> currentEnemy;
  std::vector<mf::Ref<GunScript>> currentGun;
  float fireRateTimer = 0;  // seconds since the last shot
  int fuelCollectAmount = 0;
  std::vector<mf::Ref<mf::Transform>> gunHolder;  // 0: the single gun; 0 and 1: a double gun
  int currentHolderNumber = 0;
  mf::Ref<HealthScript> healthBar;
  float health = 100;
  float startRefillTimer = 0;  // seconds since the last hit
  float refillTimer = 0;       // seconds since the last regeneration step
  std::vector<mf::Ref<mf::SpriteRenderer>> fuelTankObjs;  // in fill order
  mf::Ref<mf::Transform> guide;
  mf::Vector3 guidePos{0, 0, 0};
  mf::Ref<ZombieDetector> zDetector;
  mf::Ref<mf::GameObject> shadow;
  mf::Ref<mf::GameObject> fullTxt;
  mf::Ref<mf::ParticleSystem> fireBall;

  static constexpr float kRefillDelay = 3;        // seconds after a hit
  static constexpr float kRefillStep = 0.05f;     // seconds per health point
  static constexpr float kBackToBaseDelay = 3.65f;
  static constexpr float kFullNoticeSeconds = 1.2f;

  void Start() override;
  void Update() override;

  // The aim weight: also the weight of the first gun's aim layer.
  float WeightSetter() const { return weight; }
  void WeightSetter(float value);

  // Reach-sphere calls (a zombie entering: SetCurrentEnemy, then AddEnemy).
  void AddEnemy(EnemyScript* _enemy);
  void SetCurrentEnemy(EnemyScript* _enemy);
  void RemoveEnemy(EnemyScript* _enemy);
  void RemoveCurrentEnemy();
  // Equips the gun of holder `_holderNum` / re-equips the current gun.
  void SetGun(int _holderNum);
  void SetGun();
  void SetHealth();
  void GetHit(int _amount);
  void OnDie();
  void BackToBase();
  // Puts fuel into the tank; false when the tank was already full.
  bool AddFuel(int _amount);
  // Takes fuel out; false when there is not enough.
  bool SpendFuel(int _amount);
  void SetFeulTank();
  // Points the guide arrow at a world position.
  void Guide(const mf::Vector3& _pos);
  void JumpTo(mf::Transform* _endPos, float _jumpHeight);
  void SetDirection(mf::Transform* _target);
  void SetDirection(const mf::Vector3& _eulerAngles);
  void StartWorking();
  void StopWorking();

 private:
  mf::NavMeshAgent* Agent() const;
  mf::Transform* RootOf(EnemyScript* e) const;
  void TweenWeight(float to);
  void Shoot();
  float weight = 0;
  float fullNoticeLeft_ = 0;  // seconds the full notice stays up
};

void RegisterPlayerControllerTypes();
// The characters' and zombies' health in --dump-world files.
void RegisterCharacterDumpFields();
