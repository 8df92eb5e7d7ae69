#pragma once
// The base of every level, and the village (the car level is
// world/CarLevelScript). For now the village does its start step, keeps the
// level controller's references and saves the record every 3 s; zombies,
// power-ups and tours come later.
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

class FollowCamera;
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
  void ResetAllEnemies();
  bool CheckIfPositionInPlayField(const mf::Vector3& _pos) const;
  void RemoveEnemy(mf::GameObject* _go);
};

class LevelSmallVillage : public LevelScript {
 public:
  mf::Ref<mf::NavMeshSurface> navMesh;
  mf::Ref<PlayerController> mainPlayer;
  mf::Ref<mf::GameObject> caveEnterance;

  void OnEnable() override;
  void Update() override;
  void StartStep() override;

 private:
  float saveTimer_ = 0;
  bool saveSkipLogged_ = false;
};

void RegisterLevelTypes();
