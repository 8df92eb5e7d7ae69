#pragma once
// Geometry for navmesh builds beyond colliders. A component that also derives
// from NavMeshSource (a renderer's mesh filter, a terrain) is collected by every
// NavMeshSurface above it, under the same rules as colliders.
//
//   class MeshFilter : public Component, public NavMeshSource {
//     void CollectNavMeshTriangles(std::vector<Vector3>& v, std::vector<int>& t) const override;
//   };
#include <vector>

#include "platform/core/Math.h"

namespace mf {

class NavMeshSource {
 public:
  virtual ~NavMeshSource() = default;
  // Appends world-space vertices and index triples. Indices refer to the whole
  // `vertices` list, so offset your own by vertices.size() taken before
  // appending. A triangle (a, b, c) faces where cross(b − a, c − a) points: out
  // of the solid, up for floors.
  virtual void CollectNavMeshTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const = 0;
};

}  // namespace mf
