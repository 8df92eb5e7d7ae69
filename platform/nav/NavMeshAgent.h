#pragma once
// A navigation agent on DetourCrowd. While enabled it stands on the navmesh of
// the nearest active surface below it, walks to its destination at `speed`
// with `acceleration`, avoids other agents, and moves and turns its transform.
// A transform moved by hand (knock-back, the player's own walking) is moved
// along the surface instead: walls stop it and it stays on the mesh; a jump of
// more than `warpDistance` is a warp to the nearest point of any surface.
//
// An enabled agent with no navmesh under it yet waits and joins as soon as a
// surface is built or enabled there. A disabled agent ignores destinations.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace mf {

namespace nav_detail {
struct AgentRec;
}

class NavMeshAgent final : public Behaviour {
 public:
  float angularSpeed = 120.f;  // degrees / s of turning toward the walking direction
  float height = 2.f;          // metres
  float baseOffset = 0.f;      // metres from the navmesh up to the transform's pivot
  float warpDistance = 2.f;    // metres; a hand move longer than this is a warp
  bool updateRotation = true;

  // Properties with effect on the running crowd agent.
  float speed() const { return speed_; }  // metres / s
  void speed(float v);
  float acceleration() const { return acceleration_; }  // metres / s²
  void acceleration(float v);
  float radius() const { return radius_; }  // metres
  void radius(float v);

  Vector3 destination() const { return destination_; }
  void destination(const Vector3& d) { SetDestination(d); }
  // Returns false (and does nothing) while disabled or when the agent's surface
  // has no point within 60 m of it. A point off the surface (another surface, a
  // house) is replaced by the nearest point of the agent's own surface, which
  // destination() then returns.
  bool SetDestination(const Vector3& d);
  void ResetPath();
  bool hasPath() const;
  // Current velocity, metres / s. Writing it changes the agent's speed now; it
  // then accelerates back toward its desired velocity.
  Vector3 velocity() const;
  void velocity(const Vector3& v);
  Vector3 desiredVelocity() const;
  // Along the path to the destination; 0 without one.
  float remainingDistance() const;
  bool isOnNavMesh() const;
  // Places the agent at the nearest navmesh point to `position`.
  bool Warp(const Vector3& position);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavWorld;
  friend void RegisterNavTypes();
  float speed_ = 3.5f;
  float acceleration_ = 8.f;
  float radius_ = 0.5f;
  Vector3 destination_{0, 0, 0};
  nav_detail::AgentRec* rec_ = nullptr;
};

}  // namespace mf
