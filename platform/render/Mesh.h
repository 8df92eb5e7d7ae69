#pragma once
// Procedural low-poly meshes with vertex colours. Faces are flat (each
// triangle has its own vertices and the face normal), the low-poly look.
// Sizes follow the usual primitive conventions: box, sphere and quad 1 unit
// across, cylinder and capsule 2 tall with radius 0.5, cone and prism 1 tall;
// all centred on the origin. Front faces wind clockwise seen from outside in
// the engine's left-handed space.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace mf {

struct Vertex {
  Vector3 position;
  Vector3 normal;
  Color color;
  Vector2 uv;
};

struct Bounds {
  Vector3 center{0, 0, 0};
  Vector3 extents{0, 0, 0};
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  Vector3 size() const { return extents * 2.f; }
  // The box that holds this one after the affine transform m.
  Bounds Transformed(const Matrix4x4& m) const;
  bool Contains(const Vector3& p) const;
};

class Mesh {
 public:
  std::string name;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;

  uint32_t Id() const { return id_; }
  const Bounds& bounds() const { return bounds_; }
  // Recomputes the bounds; call after editing vertices. Bumps the version so
  // the GPU copy is refreshed.
  void RecalculateBounds();
  uint64_t Version() const { return version_; }
  size_t triangleCount() const { return indices.size() / 3; }

  Mesh();

 private:
  uint32_t id_;
  uint64_t version_ = 1;
  Bounds bounds_;
};

// Builders (each returns a fresh mesh).
namespace meshes {
std::shared_ptr<Mesh> Box(const Color& c = Color::White());
std::shared_ptr<Mesh> Quad(const Color& c = Color::White());  // XY plane, facing -z
// The primitives' tessellation when their names give none: faceted as the
// rest of the look.
inline constexpr int kRoundSegments = 10, kSphereSegments = 8, kSphereRings = 4, kRingSegments = 24;
std::shared_ptr<Mesh> Cylinder(int segments = kRoundSegments, const Color& c = Color::White());
std::shared_ptr<Mesh> Cone(int segments = kRoundSegments, const Color& c = Color::White());
std::shared_ptr<Mesh> Sphere(int segments = kSphereSegments, int rings = kSphereRings, const Color& c = Color::White());
std::shared_ptr<Mesh> Capsule(int segments = kRoundSegments, const Color& c = Color::White());
std::shared_ptr<Mesh> Prism(const Color& c = Color::White());  // triangular, ridge along z
// Flat annulus in the XZ plane facing +y; outer radius 0.5. The radial fill
// (_Fillpercentage) starts at +z and runs clockwise seen from above.
std::shared_ptr<Mesh> Ring(float innerRadius = 0.4f, int segments = kRingSegments, const Color& c = Color::White());
}  // namespace meshes

// Meshes by name, shared. Primitive names: "box", "quad", "cylinder", "cone",
// "sphere", "capsule", "prism", "ring"; a round one may give its sides, and a
// sphere its bands: "cone:5", "sphere:6x3". A vertex colour other than white
// makes (and caches) a tinted copy.
class MeshLibrary {
 public:
  static std::shared_ptr<Mesh> Get(std::string_view name, const Color& vertexColor = Color::White());
  static bool Exists(std::string_view name);
  // Makes a custom mesh available by name (replaces one of the same name).
  static void Register(std::string name, std::shared_ptr<Mesh> mesh);
  static std::vector<std::string> Names();
};

}  // namespace mf
