#pragma once
// Scatters `count` foliage pieces over the rectangle between startPos and
// endPos (world positions, y 0), each turned by a random whole degree about y.
// Plain pieces keep their own size; scaled ones get a uniform random size
// within a third of scaleSize either way. A piece keeps clearRadius (on the
// ground) from each keepClear object and each of its children, so no bush
// hides a station's pad or the character's start: a spot too near is drawn
// again, up to eight times, and the piece is left out if none is clear.
// Runs once, at start.
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace mf {
class GameObject;
class Transform;
}  // namespace mf

class AssetSpawner : public mf::Behaviour {
 public:
  std::vector<mf::TemplateRef> fooliagePrefabs;        // placed at their own size
  std::vector<mf::TemplateRef> scaledFooliagePrefabs;  // placed at a random size
  std::vector<mf::Ref<mf::GameObject>> pool;           // the pieces placed
  int count = 30;
  float scaleSize = 0.6f;  // middle of the size range (0.4 to 0.8 at 0.6)
  mf::Ref<mf::Transform> startPos;  // one corner of the area
  mf::Ref<mf::Transform> endPos;    // the opposite corner
  std::vector<mf::Ref<mf::Transform>> keepClear;
  float clearRadius = 0;  // metres on the ground

  void Start() override { CreateFooliage(); }
  void CreateFooliage();

 private:
  static constexpr int kSpotDraws = 9;  // the first and up to eight more
  bool Clear(const mf::Vector3& at) const;
  std::vector<mf::Vector3> clearOf_;  // the ground spots to keep clear, gathered at start
};

void RegisterAssetSpawnerTypes();
