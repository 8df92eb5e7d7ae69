#pragma once
// A navigation surface: builds a Recast navmesh at run time from the solid
// colliders and NavMeshSources under its object, and runs the crowd of the
// agents that stand on it. Several surfaces may be active at once (a village
// and a cave, road parts); each has its own navmesh and crowd.
//
// What counts as geometry: enabled, non-trigger colliders and NavMeshSources on
// active objects below the surface's object, on a layer in `layerMask`, except
// those on objects with a Rigidbody and those inside a NavMeshAgent's hierarchy
// (agents and what they carry are not terrain). Spheres and capsules enter as
// their bounding boxes. Triangles whose slope is within `agentMaxSlope` are
// walkable; everything else is an obstacle, kept `agentRadius` clear.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

class dtNavMesh;

namespace mf {

namespace nav_detail {
struct SurfaceRec;
}

class NavMeshSurface final : public Behaviour {
 public:
  float agentRadius = 0.5f;     // metres kept clear of obstacles
  float agentHeight = 2.0f;     // metres of head room
  float agentMaxClimb = 0.4f;   // metres of step
  float agentMaxSlope = 45.f;   // degrees
  float cellSize = 0.3f;        // metres; smaller is finer and slower (cost grows with 1 / cellSize²)
  float cellHeight = 0.2f;      // metres
  int maxAgents = 128;          // crowd capacity of this surface
  int layerMask = -1;           // object layers that count as geometry (bit per layer)
  // Build by itself at the end of the frame in which it is enabled, so that
  // children spawned in that frame are included (road parts).
  bool buildOnEnable = false;

  // Builds (or rebuilds) the navmesh now. Agents on the old mesh move over to
  // the new one with their destinations. On failure (no walkable geometry) the
  // previous navmesh stays and the reason is logged.
  bool BuildNavMesh();
  bool HasNavMesh() const;
  int PolygonCount() const;
  Vector3 boundsMin() const;
  Vector3 boundsMax() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavWorld;
  nav_detail::SurfaceRec* rec_ = nullptr;
};

}  // namespace mf
