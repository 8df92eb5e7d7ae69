#pragma once
// Lines the front and back edges of the play field with a row of boundary
// pieces each, from startPos along x in steps of `space`, jittered by
// randomAmount: the front row outward behind startPos's z, the back row
// outward beyond endPos's z. The markers' local positions are read as world
// positions, so their parent stands at the world origin. Built at start;
// developer key B rebuilds it with new random values.
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class GameObject;
class Transform;
}  // namespace mf

class BoundryCreator : public mf::Behaviour {
 public:
  std::vector<mf::TemplateRef> boundryPrefabs;
  std::vector<mf::Ref<mf::GameObject>> pool;  // the pieces placed now
  mf::Ref<mf::Transform> startPos;            // corner of least x and z
  mf::Ref<mf::Transform> endPos;              // corner of greatest x and z
  float randomAmount = 0;                     // jitter, in multiples of space
  float space = 1;                            // metres between neighbours along x

  void Start() override { CreateBoundry(); }
  void Update() override;

  // Removes the pieces placed before, then places both rows anew.
  void CreateBoundry();

 private:
  // A copy of a random piece, as a child of the creator, kept in the pool.
  mf::GameObject* Spawn();
};

void RegisterBoundryCreatorTypes();
