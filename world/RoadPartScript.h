#pragma once
// One 40-metre part of the car level's road: five 8-metre tiles along its z,
// roadside foliage shown at random, and the zombies that cross it. Its own
// navigation surface builds at the end of the frame it was spawned in.
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/sched/Coroutine.h"

namespace mf {
class GameObject;
}

class EnemyScript;

class RoadPartScript : public mf::Behaviour {
 public:
  // Authored.
  std::vector<mf::TemplateRef> roadPrefabs;  // 0: the plain tile; the rest special
  std::vector<mf::Ref<mf::GameObject>> roadFooliage;
  std::vector<mf::Ref<EnemyScript>> enemies;

  static constexpr float kLength = 40;      // metres along the road
  static constexpr float kTileLength = 8;   // metres
  static constexpr int kZombies = 20;
  static constexpr float kCrossDelay = 2;   // seconds before the zombies set off

  void SetRoad();
  void SetEnemies();
  mf::Coroutine SetEnemy();
};

void RegisterRoadPartScriptTypes();
