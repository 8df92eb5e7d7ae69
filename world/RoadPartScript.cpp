#include "world/RoadPartScript.h"

#include "platform/core/GameObject.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/nav/NavMeshAgent.h"
#include "progress/GameController.h"
#include "world/EnemyScript.h"

using namespace mf;

void RoadPartScript::SetRoad() {
  if (roadPrefabs.empty()) {
    Log::ErrorF("RoadPartScript '", gameObject()->name, "': no road tiles are authored; the part stays bare");
  } else {
    const int count = int(roadPrefabs.size());
    for (float z = -16; z <= 16; z += kTileLength) {
      // With a single tile authored the special draw falls back to it.
      int i = Random::value() < 0.8f || count < 2 ? 0 : Random::Range(1, count);
      if (GameObject* tile = Instantiate(roadPrefabs[size_t(i)], transform())) tile->transform()->localPosition({0, 0, z});
    }
  }
  for (auto& f : roadFooliage)
    if (f) f->SetActive(Random::value() > 0.6f);
}

void RoadPartScript::SetEnemies() {
  if (!GameController::_instance) {
    Log::Error("RoadPartScript: no GameController; the part has no zombies");
    return;
  }
  for (int i = 0; i < kZombies; ++i) {
    TemplateRef t = GameController::_instance->GetSimpleEnemy();
    if (!t) return;  // GetSimpleEnemy has said why
    GameObject* z = Instantiate(t, transform());
    if (!z) return;
    float x = Random::Range(-8.0f, 8.0f);
    float along = Random::Range(-18.0f, 18.0f);
    z->transform()->localPosition({x, 0, along});
    if (auto* e = z->GetComponent<EnemyScript>()) enemies.emplace_back(e);
  }
  StartCoroutine(SetEnemy());
}

Coroutine RoadPartScript::SetEnemy() {
  co_await WaitForSeconds(kCrossDelay);
  for (auto& e : enemies) {
    if (!e) continue;
    e->inRoad = true;
    Vector3 p = e->transform()->position();
    // Across the road toward the other side.
    float r = p.x <= 0 ? Random::Range(4.0f, 8.0f) : Random::Range(-8.0f, -4.0f);
    Vector3 to{p.x + r, 0, p.z + Random::Range(-18.0f, 18.0f)};
    if (e->agent && e->agent->enabled()) e->agent->SetDestination(to);
  }
}

void RegisterRoadPartScriptTypes() {
  TypeRegistry::Instance()
      .Component<RoadPartScript>("RoadPartScript")
      .Field("roadPrefabs", &RoadPartScript::roadPrefabs)
      .Field("roadFooliage", &RoadPartScript::roadFooliage)
      .Field("enemies", &RoadPartScript::enemies);
}
