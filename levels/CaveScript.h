#pragma once
// A cave: a side area spawned by the level controller with its own character
// and zombies. Its exit stays blocked until every cave zombie's object is
// gone; the list is cleaned once a second.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class GameObject;
class NavMeshSurface;
}  // namespace mf

class PlayerController;

class CaveScript : public mf::Behaviour {
 public:
  // Authored.
  mf::Ref<mf::NavMeshSurface> navMesh;
  mf::Ref<PlayerController> player;
  mf::Ref<mf::GameObject> endBlocker;  // bars the way to the exit while zombies remain
  mf::Ref<mf::GameObject> endTrigger;  // the exit, a CaveEnterance with goInside false
  std::vector<mf::Ref<mf::GameObject>> enemies;

  static constexpr float kCleanSeconds = 1;

  void Start() override;
  void Update() override;
  bool IsDone() const { return isDone_; }

 private:
  float enemyTimer_ = 0;  // seconds since the last clean-up of enemies
  bool isDone_ = false;
};

void RegisterCaveScriptTypes();
