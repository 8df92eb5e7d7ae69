// The primitive meshes: flat-shaded, closed where they are solids, with the
// corners of each flat face shared and no triangle of no area.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <tuple>

#include "platform/render/Mesh.h"

namespace mf {
namespace {

struct Primitive {
  const char* name;
  std::function<std::shared_ptr<Mesh>()> make;
  bool closed;
};

const Primitive kPrimitives[] = {
    {"box", [] { return meshes::Box(); }, true},
    {"quad", [] { return meshes::Quad(); }, false},
    {"cylinder", [] { return meshes::Cylinder(10); }, true},
    {"cone", [] { return meshes::Cone(10); }, true},
    {"sphere", [] { return meshes::Sphere(10, 6); }, true},
    {"sphere, odd rings", [] { return meshes::Sphere(7, 5); }, true},
    {"capsule", [] { return meshes::Capsule(10); }, true},
    {"prism", [] { return meshes::Prism(); }, true},
    {"ring", [] { return meshes::Ring(0.4f, 32); }, false},
};

using Key = std::tuple<long, long, long>;
Key At(const Vector3& p) { return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)}; }

TEST(PrimitiveMesh, TrianglesHaveAreaAndTheirCornersCarryTheFaceNormal) {
  for (const Primitive& p : kPrimitives) {
    SCOPED_TRACE(p.name);
    auto m = p.make();
    ASSERT_EQ(m->indices.size() % 3, 0u);
    ASSERT_FALSE(m->indices.empty());
    for (size_t t = 0; t < m->indices.size(); t += 3) {
      const Vertex &a = m->vertices[m->indices[t]], &b = m->vertices[m->indices[t + 1]],
                   &c = m->vertices[m->indices[t + 2]];
      const Vector3 n = glm::cross(b.position - a.position, c.position - a.position);
      ASSERT_GT(glm::length(n) * 0.5f, 1e-4f) << "triangle " << t / 3 << " has no area";
      const Vector3 face = glm::normalize(n);
      for (const Vertex* v : {&a, &b, &c}) EXPECT_GT(glm::dot(face, v->normal), 0.9999f) << "triangle " << t / 3;
    }
  }
}

TEST(PrimitiveMesh, FlatFacesShareTheirCorners) {
  // Corners per face: a quad face needs 4, not 6.
  const std::map<std::string, size_t> expected{{"box", 24}, {"quad", 4}, {"prism", 18}, {"ring", 64}};
  for (const Primitive& p : kPrimitives) {
    SCOPED_TRACE(p.name);
    auto m = p.make();
    EXPECT_LT(m->vertices.size(), m->indices.size());
    if (auto it = expected.find(p.name); it != expected.end()) {
      EXPECT_EQ(m->vertices.size(), it->second);
    }
  }
}

TEST(PrimitiveMesh, SolidsAreClosedAndWoundOneWay) {
  // Every edge of a closed surface wound one way is met once in each direction.
  for (const Primitive& p : kPrimitives) {
    if (!p.closed) continue;
    SCOPED_TRACE(p.name);
    auto m = p.make();
    std::map<std::pair<Key, Key>, int> edges;
    for (size_t t = 0; t < m->indices.size(); t += 3)
      for (int e = 0; e < 3; ++e) {
        const Key a = At(m->vertices[m->indices[t + e]].position), b = At(m->vertices[m->indices[t + (e + 1) % 3]].position);
        ++edges[{a, b}];
      }
    for (const auto& [edge, count] : edges) {
      EXPECT_EQ(count, 1) << "an edge is used twice in one direction";
      EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << "an edge with no opposite: a hole";
    }
  }
}

}  // namespace
// A primitive's name may give its tessellation (sides, and bands of a
// sphere); a malformed one names no primitive.
TEST(PrimitiveMesh, NamesMayGiveTheTessellation) {
  const std::pair<const char*, size_t> made[] = {
      {"sphere", 48},     {"sphere:6x3", 24}, {"sphere:6", 36}, {"cone:5", 10},     {"cone", 20},
      {"cylinder:8", 32}, {"capsule:6", 72},  {"ring", 48},     {"ring:12", 24},    {"box", 12},
  };
  for (const auto& [name, triangles] : made) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(MeshLibrary::Exists(name));
    auto m = MeshLibrary::Get(name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->triangleCount(), triangles);
    EXPECT_EQ(m->name, name);
  }
  for (const char* bad : {"cone:2", "cone:65", "cone:", "cone:a", "cone:5x3", "box:4", "sphere:6x1", "sphere:6x",
                          "sphere:x3", "spheres:6", "ring:-4"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(MeshLibrary::Exists(bad));
    EXPECT_EQ(MeshLibrary::Get(bad), nullptr);
  }
}

}  // namespace mf
