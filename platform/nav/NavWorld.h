#pragma once
// The navigation system of an engine. Each frame, after Update (so that hand
// moves of this frame are seen) and before LateUpdate (so that cameras see the
// result): builds surfaces that asked for it, seats waiting agents, moves hand-
// moved agents along their surface, updates every crowd by the frame time and
// writes the agents back to their transforms.
//
// Design: one dtNavMesh, dtNavMeshQuery and dtCrowd per surface. An agent is a
// record holding its surface and crowd index; DetourCrowd's bare indices never
// leave this system. A rebuild re-seats the surface's agents in the new crowd.
#include <memory>

#include "platform/core/Engine.h"
#include "platform/nav/Navigation.h"

namespace mf {

class NavWorld final : public EngineSystem {
 public:
  explicit NavWorld(Engine& engine);
  ~NavWorld() override;

  int Priority() const override { return SystemOrder::Navigation; }
  void AfterUpdate() override;
  void OnComponentDestroyed(Component& c) override;
  // Runs the per-frame work with an explicit time step (benchmarks, tests).
  void Update(float dt);

  // The system of a component's engine; null before any navigation was used.
  static NavWorld* Of(const Component& c);

  // Nearest navmesh point within `maxDistance` on any active surface.
  bool SamplePosition(const Vector3& p, Vector3& out, float maxDistance) const;
  const dtNavMesh* NativeNavMesh(const NavMeshSurface& s) const;

  // --- called by the components ------------------------------------------------
  bool Build(NavMeshSurface& s);
  void SurfaceEnabled(NavMeshSurface& s, bool enabled);
  bool HasNavMesh(const NavMeshSurface& s) const;
  int PolygonCount(const NavMeshSurface& s) const;
  void Bounds(const NavMeshSurface& s, Vector3& mn, Vector3& mx) const;

  void Add(NavMeshAgent& a);
  void Remove(NavMeshAgent& a);
  void ParamsChanged(NavMeshAgent& a);
  bool SetDestination(NavMeshAgent& a, const Vector3& d);
  void ResetPath(NavMeshAgent& a);
  bool HasPath(const NavMeshAgent& a) const;
  Vector3 Velocity(const NavMeshAgent& a, bool desired) const;
  void SetVelocity(NavMeshAgent& a, const Vector3& v);
  float RemainingDistance(const NavMeshAgent& a) const;
  bool IsOnNavMesh(const NavMeshAgent& a) const;
  bool Warp(NavMeshAgent& a, const Vector3& p);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace mf
