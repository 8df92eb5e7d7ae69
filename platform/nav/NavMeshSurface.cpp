#include "platform/nav/NavMeshSurface.h"

#include "platform/core/GameObject.h"
#include "platform/nav/NavWorld.h"

namespace mf {

bool NavMeshSurface::BuildNavMesh() { return gameObject()->engine().GetSystem<NavWorld>().Build(*this); }

bool NavMeshSurface::HasNavMesh() const {
  auto* w = NavWorld::Of(*this);
  return w && w->HasNavMesh(*this);
}

int NavMeshSurface::PolygonCount() const {
  auto* w = NavWorld::Of(*this);
  return w ? w->PolygonCount(*this) : 0;
}

Vector3 NavMeshSurface::boundsMin() const {
  Vector3 mn(0), mx(0);
  if (auto* w = NavWorld::Of(*this)) w->Bounds(*this, mn, mx);
  return mn;
}

Vector3 NavMeshSurface::boundsMax() const {
  Vector3 mn(0), mx(0);
  if (auto* w = NavWorld::Of(*this)) w->Bounds(*this, mn, mx);
  return mx;
}

void NavMeshSurface::OnEnable() { gameObject()->engine().GetSystem<NavWorld>().SurfaceEnabled(*this, true); }

void NavMeshSurface::OnDisable() {
  if (auto* w = NavWorld::Of(*this)) w->SurfaceEnabled(*this, false);
}

}  // namespace mf
