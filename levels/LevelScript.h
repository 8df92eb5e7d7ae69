#pragma once
// The base of every level, and the village (the car level is
// world/CarLevelScript). The village keeps its zombie count topped up away
// from the player, places a power-up every 30 s and a minigun every 50 s,
// numbers its fuel piles, tours the camera on the early levels and saves the
// record every 3 s.
#include <vector>

#include "game/Enums.h"
#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace mf {
class GameObject;
class Transform;
class NavMeshSurface;
}  // namespace mf

class Collectible;
class FollowCamera;
class FuelPileScript;
class PlayerController;

class LevelScript : public mf::Behaviour {
 public:
  std::vector<mf::Ref<mf::GameObject>> enemyPool;
  int maxCount = 30;
  std::vector<mf::TemplateRef> collectibles;
  std::vector<mf::Ref<mf::GameObject>> collectiblePool;
  mf::Ref<mf::Transform> minPosTransform;
  mf::Ref<mf::Transform> maxPosTransform;
  mf::Ref<mf::Transform> diePosition;
  mf::Ref<FollowCamera> cam;
  bool haveBoss = false;
  LevelModel model = LevelModel::simple;
  int enemyDieCount = 0;

  void Start() override { StartStep(); }

  // Run once when the level first runs; subclasses run the base step first.
  virtual void StartStep();
  virtual void CallEnemies(const mf::Vector3& _pos) {}
  virtual void GenerateCollectibles(const mf::Vector3& _pos, int _maxCount);
  // Grants a taken collectible's money or fuel.
  virtual void AddCollectible(Collectible* _col);
  void ResetAllEnemies();
  bool CheckIfPositionInPlayField(const mf::Vector3& _pos) const;
  void RemoveEnemy(mf::GameObject* _go);
};

class LevelSmallVillage : public LevelScript {
 public:
  mf::Ref<mf::NavMeshSurface> navMesh;
  mf::Ref<PlayerController> mainPlayer;
  mf::Ref<mf::GameObject> caveEnterance;
  std::vector<mf::Ref<FuelPileScript>> fuelPiles;
  mf::Ref<mf::GameObject> currentPowerup;
  mf::Ref<mf::GameObject> currentMinigun;
  float powerUpTimer = 0;  // seconds towards the next power-up
  float minigunTimer = 0;  // seconds towards the next minigun

  static constexpr float kPowerUpSeconds = 30;
  static constexpr float kMinigunSeconds = 50;
  static constexpr int kPowerUpTries = 100;
  static constexpr float kPowerUpLookFrom = 50;          // height of the ray that finds open ground
  static constexpr float kPowerUpGroundTolerance = 0.05f;
  static constexpr int kGroupSize = 10;
  static constexpr float kPlayerClearance = 5;  // metres: no group starts closer to the player
  static constexpr float kGroupSpread = 3;      // metres either side of the group's spot
  static constexpr float kSpawnHeight = 0.007933378f;
  // A play field with no room away from the player would draw forever: each
  // frame tries at most this many spots and goes on next frame.
  static constexpr int kSpotDrawsPerFrame = 20;
  static inline const mf::Vector3 kMinigunAt{4, 0, 7};

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void StartStep() override;
  void CallEnemies(const mf::Vector3& _pos) override;
  void GenerateCollectibles(const mf::Vector3& _pos, int _maxCount) override;

  // floor(fuel goal / number of piles); 0 without piles.
  int MinFuelAmount() const;

 private:
  void UpdateMinigun();
  void UpdatePowerUp();
  void UpdateSave();
  void RefillEnemies();
  void StartTour();
  // A uniform spot inside the play field (x, z); false without corners.
  bool DrawSpot(float& x, float& z) const;
  void WarnOnce(bool& said, const char* what);

  float saveTimer_ = 0;
  bool roomKept_ = false;  // room for play made once the first zombies are in
  bool saveSkipLogged_ = false;
  bool noFieldLogged_ = false;
  bool noRoomLogged_ = false;
  bool noZombieLogged_ = false;
};

void RegisterLevelTypes();
