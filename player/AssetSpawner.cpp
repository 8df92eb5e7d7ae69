#include "player/AssetSpawner.h"

#include "platform/core/GameObject.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

using namespace mf;

void AssetSpawner::CreateFooliage() {
  int plain = static_cast<int>(fooliagePrefabs.size());
  int scaled = static_cast<int>(scaledFooliagePrefabs.size());
  if (plain + scaled == 0) return;
  if (!startPos || !endPos) {
    Log::WarningF("AssetSpawner on '", name(), "': startPos or endPos is not set; no foliage");
    return;
  }
  Vector3 a = startPos->position(), b = endPos->position();
  clearOf_.clear();
  for (const Ref<Transform>& t : keepClear) {
    if (!t) continue;
    clearOf_.push_back(t->position());
    for (Transform* child : t->children()) clearOf_.push_back(child->position());
  }
  for (int i = 0; i < count; ++i) {
    // Each template is equally likely, whichever list it is in.
    int k = Random::Range(0, plain + scaled);
    bool isScaled = k >= plain;
    const auto& list = isScaled ? scaledFooliagePrefabs : fooliagePrefabs;
    const TemplateRef& chosen = list[static_cast<size_t>(Random::Range(0, static_cast<int>(list.size())))];
    Vector3 at;
    bool clear = false;
    for (int draw = 0; draw < kSpotDraws && !clear; ++draw) {
      at = {Random::Range(a.x, b.x), 0, Random::Range(a.z, b.z)};
      clear = Clear(at);
    }
    if (!clear) continue;
    GameObject* piece = Instantiate(chosen, transform());
    if (!piece) continue;  // a content error, already logged
    pool.emplace_back(piece);
    Transform* t = piece->transform();
    t->position(at);
    t->localEulerAngles({0, static_cast<float>(Random::Range(0, 360)), 0});
    if (isScaled) {
      float s = Random::Range(scaleSize - scaleSize / 3, scaleSize + scaleSize / 3);
      t->localScale({s, s, s});
    }
  }
}

bool AssetSpawner::Clear(const Vector3& at) const {
  for (const Vector3& p : clearOf_) {
    const float dx = at.x - p.x, dz = at.z - p.z;
    if (dx * dx + dz * dz < clearRadius * clearRadius) return false;
  }
  return true;
}

void RegisterAssetSpawnerTypes() {
  TypeRegistry::Instance()
      .Component<AssetSpawner>("AssetSpawner")
      .Field("fooliagePrefabs", &AssetSpawner::fooliagePrefabs)
      .Field("scaledFooliagePrefabs", &AssetSpawner::scaledFooliagePrefabs)
      .Field("pool", &AssetSpawner::pool)
      .Field("count", &AssetSpawner::count)
      .Field("scaleSize", &AssetSpawner::scaleSize)
      .Field("startPos", &AssetSpawner::startPos)
      .Field("endPos", &AssetSpawner::endPos)
      .Field("keepClear", &AssetSpawner::keepClear)
      .Field("clearRadius", &AssetSpawner::clearRadius);
}
