#include "player/BoundryCreator.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"

using namespace mf;

void BoundryCreator::Update() {
  if (Input::GetKeyDown(KeyCode::B)) CreateBoundry();
}

void BoundryCreator::CreateBoundry() {
  for (auto& piece : pool)
    if (piece) Destroy(piece.Get());
  pool.clear();
  if (!startPos || !endPos) {
    Log::WarningF("BoundryCreator on '", name(), "': startPos or endPos is not set; no boundary");
    return;
  }
  if (boundryPrefabs.empty()) {
    Log::WarningF("BoundryCreator on '", name(), "': no boundryPrefabs; no boundary");
    return;
  }
  // A zero or negative step would never end the row.
  if (!(space > 0)) {
    Log::WarningF("BoundryCreator on '", name(), "': space ", space, " is not positive; no boundary");
    return;
  }
  Vector3 start = startPos->localPosition();
  Vector3 end = endPos->localPosition();
  double count = std::floor((double(end.x) - start.x) / space);
  if (!(count > 0)) return;
  // Bounded so that markers far apart with a tiny space cannot overflow the count.
  int n = static_cast<int>(std::min(count, 1e5));
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < n; ++i) {
      GameObject* piece = Spawn();
      float x = start.x + space * i + randomAmount * Random::Range(-space, space);
      // Each row is jittered outward only: the front back past its marker, the back beyond its own.
      float z = row == 0 ? start.z + randomAmount * Random::Range(-space, 0.f)
                         : end.z + randomAmount * Random::Range(0.f, space);
      if (piece) piece->transform()->position({x, 0, z});
    }
  }
}

GameObject* BoundryCreator::Spawn() {
  int k = Random::Range(0, static_cast<int>(boundryPrefabs.size()));
  GameObject* piece = Instantiate(boundryPrefabs[static_cast<size_t>(k)], transform());
  if (piece) pool.emplace_back(piece);  // null: a content error, already logged
  return piece;
}

void RegisterBoundryCreatorTypes() {
  TypeRegistry::Instance()
      .Component<BoundryCreator>("BoundryCreator")
      .Field("boundryPrefabs", &BoundryCreator::boundryPrefabs)
      .Field("pool", &BoundryCreator::pool)
      .Field("startPos", &BoundryCreator::startPos)
      .Field("endPos", &BoundryCreator::endPos)
      .Field("randomAmount", &BoundryCreator::randomAmount)
      .Field("space", &BoundryCreator::space);
}
