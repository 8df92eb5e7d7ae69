#include "player/ZombieDetector.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "player/PlayerController.h"
#include "services/AudioManager.h"
#include "world/EnemyScript.h"

using namespace mf;

EnemyScript* EnemyOf(Collider& other) {
  if (!other.CompareTag("enemy")) return nullptr;
  if (auto* e = other.GetComponent<EnemyScript>()) return e;
  return other.GetComponentInParent<EnemyScript>();
}

SphereCollider* ZombieDetector::Sphere() const { return gameObject()->GetComponent<SphereCollider>(); }

void ZombieDetector::OnTriggerEnter(Collider& other) {
  EnemyScript* zombie = EnemyOf(other);
  if (!zombie || !player) return;
  if (auto* pc = player->GetComponent<PlayerController>()) {
    pc->SetCurrentEnemy(zombie);
    pc->AddEnemy(zombie);
  }
  zombie->player = player;  // the zombie starts chasing
  AudioManager::Play("zombie_groan");
}

void ZombieDetector::OnTriggerExit(Collider& other) {
  EnemyScript* zombie = EnemyOf(other);
  if (!zombie || !player) return;
  if (auto* pc = player->GetComponent<PlayerController>()) pc->RemoveEnemy(zombie);
}

void RegisterZombieDetectorTypes() {
  TypeRegistry::Instance().Component<ZombieDetector>("ZombieDetector").Field("player", &ZombieDetector::player);
}
