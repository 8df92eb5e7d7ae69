#include "platform/render/Mesh.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>

namespace mf {

namespace {
std::atomic<uint32_t> g_nextMeshId{1};
}

Mesh::Mesh() : id_(g_nextMeshId++) {}

void Mesh::RecalculateBounds() {
  ++version_;
  if (vertices.empty()) {
    bounds_ = {};
    return;
  }
  Vector3 lo = vertices[0].position, hi = lo;
  for (auto& v : vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  bounds_.center = (lo + hi) * 0.5f;
  bounds_.extents = (hi - lo) * 0.5f;
}

Bounds Bounds::Transformed(const Matrix4x4& m) const {
  Bounds b;
  b.center = Vector3(m * Vector4(center, 1));
  for (int r = 0; r < 3; ++r)
    b.extents[r] = std::abs(m[0][r]) * extents.x + std::abs(m[1][r]) * extents.y + std::abs(m[2][r]) * extents.z;
  return b;
}

bool Bounds::Contains(const Vector3& p) const {
  Vector3 d = glm::abs(p - center);
  return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

namespace meshes {
namespace {

// Corners that share position, normal, colour and uv become one vertex: the
// flat faces' triangles share their edges' corners, so the vertex work is per
// corner of a face rather than per corner of a triangle. Keys are rounded so
// normals that differ only by rounding (the cross products of a planar
// quad's two halves) meet.
void Weld(Mesh& m) {
  auto q = [](float f) { return std::lround(double(f) * 1e5); };
  std::map<std::array<long, 12>, uint32_t> seen;
  std::vector<Vertex> out;
  std::vector<uint32_t> remap(m.vertices.size());
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    const Vertex& v = m.vertices[i];
    std::array<long, 12> k{q(v.position.x), q(v.position.y), q(v.position.z), q(v.normal.x), q(v.normal.y), q(v.normal.z),
                           q(v.color.r), q(v.color.g), q(v.color.b), q(v.color.a), q(v.uv.x), q(v.uv.y)};
    auto [it, fresh] = seen.emplace(k, uint32_t(out.size()));
    if (fresh) out.push_back(v);
    remap[i] = it->second;
  }
  for (uint32_t& ix : m.indices) ix = remap[ix];
  m.vertices = std::move(out);
}

// Collects flat-shaded triangles. Each triangle is wound so that its face
// normal points along `outward` (clockwise seen from outside).
class Builder {
 public:
  explicit Builder(std::string name, const Color& c) : mesh_(std::make_shared<Mesh>()), color_(c) {
    mesh_->name = std::move(name);
  }
  void Tri(Vector3 a, Vector3 b, Vector3 c, Vector2 ua, Vector2 ub, Vector2 uc, const Vector3& outward) {
    Vector3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    if (len < 1e-9f) return;  // degenerate (sphere poles)
    n /= len;
    if (glm::dot(n, outward) < 0) {
      std::swap(b, c);
      std::swap(ub, uc);
      n = -n;
    }
    auto base = static_cast<uint32_t>(mesh_->vertices.size());
    mesh_->vertices.push_back({a, n, color_, ua});
    mesh_->vertices.push_back({b, n, color_, ub});
    mesh_->vertices.push_back({c, n, color_, uc});
    mesh_->indices.insert(mesh_->indices.end(), {base, base + 1, base + 2});
  }
  // Quad a-b-c-d (in order around its edge).
  void Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, Vector2 ua, Vector2 ub,
            Vector2 uc, Vector2 ud, const Vector3& outward) {
    Tri(a, b, c, ua, ub, uc, outward);
    Tri(a, c, d, ua, uc, ud, outward);
  }
  std::shared_ptr<Mesh> Done() {
    Weld(*mesh_);
    mesh_->RecalculateBounds();
    return mesh_;
  }

 private:
  std::shared_ptr<Mesh> mesh_;
  Color color_;
};

Vector3 Centroid(const Vector3& a, const Vector3& b, const Vector3& c) { return (a + b + c) / 3.f; }

}  // namespace

std::shared_ptr<Mesh> Box(const Color& col) {
  Builder b("box", col);
  const float h = 0.5f;
  struct Face {
    Vector3 n, u, v;
  };
  const Face faces[] = {
      {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
  };
  for (auto& f : faces) {
    Vector3 c = f.n * h;
    Vector3 p0 = c - f.u * h - f.v * h, p1 = c + f.u * h - f.v * h, p2 = c + f.u * h + f.v * h,
            p3 = c - f.u * h + f.v * h;
    b.Quad(p0, p1, p2, p3, {0, 0}, {1, 0}, {1, 1}, {0, 1}, f.n);
  }
  return b.Done();
}

std::shared_ptr<Mesh> Quad(const Color& col) {
  Builder b("quad", col);
  b.Quad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1},
         {0, 0, -1});
  return b.Done();
}

std::shared_ptr<Mesh> Cylinder(int segments, const Color& col) {
  segments = std::max(segments, 3);
  Builder b("cylinder", col);
  const float r = 0.5f, h = 1.f;
  for (int i = 0; i < segments; ++i) {
    float a0 = 2 * math::kPi * i / segments, a1 = 2 * math::kPi * (i + 1) / segments;
    Vector3 d0{std::sin(a0) * r, 0, std::cos(a0) * r}, d1{std::sin(a1) * r, 0, std::cos(a1) * r};
    float u0 = float(i) / segments, u1 = float(i + 1) / segments;
    Vector3 lo0 = d0 - Vector3{0, h, 0}, lo1 = d1 - Vector3{0, h, 0}, hi0 = d0 + Vector3{0, h, 0},
            hi1 = d1 + Vector3{0, h, 0};
    b.Quad(lo0, lo1, hi1, hi0, {u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}, (d0 + d1) * 0.5f);
    Vector2 c{0.5f, 0.5f};
    auto cap = [&](const Vector3& d) { return Vector2{0.5f + d.x, 0.5f + d.z}; };
    b.Tri({0, h, 0}, hi0, hi1, c, cap(d0), cap(d1), {0, 1, 0});
    b.Tri({0, -h, 0}, lo0, lo1, c, cap(d0), cap(d1), {0, -1, 0});
  }
  return b.Done();
}

std::shared_ptr<Mesh> Cone(int segments, const Color& col) {
  segments = std::max(segments, 3);
  Builder b("cone", col);
  const float r = 0.5f;
  const Vector3 tip{0, 0.5f, 0}, base{0, -0.5f, 0};
  for (int i = 0; i < segments; ++i) {
    float a0 = 2 * math::kPi * i / segments, a1 = 2 * math::kPi * (i + 1) / segments;
    Vector3 p0 = base + Vector3{std::sin(a0) * r, 0, std::cos(a0) * r};
    Vector3 p1 = base + Vector3{std::sin(a1) * r, 0, std::cos(a1) * r};
    float u0 = float(i) / segments, u1 = float(i + 1) / segments;
    Vector3 c = Centroid(tip, p0, p1);
    b.Tri(tip, p0, p1, {(u0 + u1) * 0.5f, 1}, {u0, 0}, {u1, 0}, Vector3{c.x, 0.25f, c.z});
    b.Tri(base, p0, p1, {0.5f, 0.5f}, {0.5f + p0.x, 0.5f + p0.z}, {0.5f + p1.x, 0.5f + p1.z}, {0, -1, 0});
  }
  return b.Done();
}

namespace {
// Latitude/longitude shell; `stretch` pushes the two hemispheres apart (capsule).
std::shared_ptr<Mesh> Shell(const char* name, int segments, int rings, float stretch, const Color& col) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  if (stretch > 0 && rings % 2) ++rings;  // the equator must be a ring edge
  Builder b(name, col);
  const float r = 0.5f;
  auto point = [&](int ring, int seg, float lift) {
    float lat = math::kPi * ring / rings;  // 0 at the top
    float lon = 2 * math::kPi * seg / segments;
    // The poles exactly on the axis: sin(pi) in floats is not 0, and the
    // bottom fan would keep slivers of no area that still cost a triangle.
    const float s = ring == 0 || ring == rings ? 0.f : std::sin(lat);
    return Vector3{s * std::sin(lon) * r, std::cos(lat) * r + lift, s * std::cos(lon) * r};
  };
  for (int ring = 0; ring < rings; ++ring)
    for (int seg = 0; seg < segments; ++seg) {
      const float lift = ring < rings / 2 ? stretch : -stretch;
      Vector3 a = point(ring, seg, lift), bb = point(ring, seg + 1, lift), c = point(ring + 1, seg + 1, lift),
              d = point(ring + 1, seg, lift);
      Vector2 ua{float(seg) / segments, 1 - float(ring) / rings}, ub{float(seg + 1) / segments, ua.y},
          uc{ub.x, 1 - float(ring + 1) / rings}, ud{ua.x, uc.y};
      Vector3 out = (a + bb + c + d) * 0.25f;
      b.Quad(a, bb, c, d, ua, ub, uc, ud, out);
      if (stretch > 0 && ring == rings / 2 - 1) {
        // Side band of the capsule between the two hemispheres.
        Vector3 e = d - Vector3{0, 2 * stretch, 0}, f = c - Vector3{0, 2 * stretch, 0};
        b.Quad(d, c, f, e, ud, uc, {uc.x, 0.5f}, {ud.x, 0.5f}, (d + c + e + f) * 0.25f);
      }
    }
  return b.Done();
}
}  // namespace

std::shared_ptr<Mesh> Sphere(int segments, int rings, const Color& col) { return Shell("sphere", segments, rings, 0, col); }

std::shared_ptr<Mesh> Capsule(int segments, const Color& col) { return Shell("capsule", segments, 6, 0.5f, col); }

std::shared_ptr<Mesh> Prism(const Color& col) {
  Builder b("prism", col);
  const Vector3 p[3] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}};
  const Vector3 dz{0, 0, 0.5f};
  const Vector3 centre{0, -1.f / 6, 0};
  b.Tri(p[0] - dz, p[1] - dz, p[2] - dz, {0, 0}, {1, 0}, {0.5f, 1}, {0, 0, -1});
  b.Tri(p[0] + dz, p[1] + dz, p[2] + dz, {0, 0}, {1, 0}, {0.5f, 1}, {0, 0, 1});
  for (int i = 0; i < 3; ++i) {
    const Vector3 &a = p[i], &c = p[(i + 1) % 3];
    Vector3 out = (a + c) * 0.5f - centre;
    b.Quad(a - dz, c - dz, c + dz, a + dz, {0, 0}, {1, 0}, {1, 1}, {0, 1}, out);
  }
  return b.Done();
}

std::shared_ptr<Mesh> Ring(float innerRadius, int segments, const Color& col) {
  segments = std::max(segments, 3);
  innerRadius = std::clamp(innerRadius, 0.f, 0.499f);
  Builder b("ring", col);
  const float ro = 0.5f, ri = innerRadius;
  for (int i = 0; i < segments; ++i) {
    float a0 = 2 * math::kPi * i / segments, a1 = 2 * math::kPi * (i + 1) / segments;
    Vector3 d0{std::sin(a0), 0, std::cos(a0)}, d1{std::sin(a1), 0, std::cos(a1)};
    auto uv = [](const Vector3& p) { return Vector2{0.5f + p.x, 0.5f + p.z}; };
    Vector3 o0 = d0 * ro, o1 = d1 * ro, i0 = d0 * ri, i1 = d1 * ri;
    b.Quad(i0, o0, o1, i1, uv(i0), uv(o0), uv(o1), uv(i1), {0, 1, 0});
  }
  return b.Done();
}

}  // namespace meshes

namespace {
struct LibraryState {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Mesh>, std::less<>> meshes;
  std::string key;  // the lookup's key, kept: renderers made in play look up tinted meshes
};
LibraryState& Lib() {
  static LibraryState s;
  return s;
}

// The primitives, and which counts a name may give: "cone:5" (sides),
// "sphere:6x3" (sides by bands). Small dressing seen a few pixels across needs
// fewer triangles than the defaults.
struct PrimitiveKind {
  const char* name;
  bool sides, bands;
};
constexpr PrimitiveKind kPrimitives[] = {{"box", false, false},   {"quad", false, false}, {"cylinder", true, false},
                                         {"cone", true, false},   {"sphere", true, true}, {"capsule", true, false},
                                         {"prism", false, false}, {"ring", true, false}};

struct PrimitiveName {
  std::string_view base;
  int segments = 0, rings = 0;  // 0: the default
};

bool ParseCount(std::string_view s, int lo, int hi, int& out) {
  if (s.empty() || s.size() > 2) return false;
  int v = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

std::optional<PrimitiveName> ParsePrimitive(std::string_view n) {
  PrimitiveName p;
  const size_t colon = n.find(':');
  p.base = n.substr(0, colon);
  const PrimitiveKind* kind = nullptr;
  for (const PrimitiveKind& k : kPrimitives)
    if (p.base == k.name) kind = &k;
  if (!kind) return std::nullopt;
  if (colon == std::string_view::npos) return p;
  if (!kind->sides) return std::nullopt;
  std::string_view counts = n.substr(colon + 1);
  const size_t x = counts.find('x');
  if (!ParseCount(counts.substr(0, x), 3, 64, p.segments)) return std::nullopt;
  if (x != std::string_view::npos && (!kind->bands || !ParseCount(counts.substr(x + 1), 2, 32, p.rings)))
    return std::nullopt;
  return p;
}

std::shared_ptr<Mesh> MakePrimitive(std::string_view name, const Color& c) {
  const std::optional<PrimitiveName> p = ParsePrimitive(name);
  if (!p) return nullptr;
  auto count = [](int given, int fallback) { return given ? given : fallback; };
  const int sides = count(p->segments, meshes::kRoundSegments);
  std::shared_ptr<Mesh> m;
  if (p->base == "box") m = meshes::Box(c);
  else if (p->base == "quad") m = meshes::Quad(c);
  else if (p->base == "cylinder") m = meshes::Cylinder(sides, c);
  else if (p->base == "cone") m = meshes::Cone(sides, c);
  else if (p->base == "sphere")
    m = meshes::Sphere(count(p->segments, meshes::kSphereSegments), count(p->rings, meshes::kSphereRings), c);
  else if (p->base == "capsule") m = meshes::Capsule(sides, c);
  else if (p->base == "prism") m = meshes::Prism(c);
  else m = meshes::Ring(0.4f, count(p->segments, meshes::kRingSegments), c);
  m->name = std::string(name);
  return m;
}

bool IsPrimitive(std::string_view n) { return ParsePrimitive(n).has_value(); }
}  // namespace

std::shared_ptr<Mesh> MeshLibrary::Get(std::string_view name, const Color& vc) {
  auto& lib = Lib();
  std::lock_guard lock(lib.mutex);
  std::string& key = lib.key;
  key.assign(name);
  if (!(vc == Color::White())) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "#%.3f,%.3f,%.3f,%.3f", vc.r, vc.g, vc.b, vc.a);
    key += buf;
  }
  if (auto it = lib.meshes.find(key); it != lib.meshes.end()) return it->second;
  std::shared_ptr<Mesh> m = MakePrimitive(name, vc);
  if (!m) {
    // A registered custom mesh, tinted.
    auto base = lib.meshes.find(name);
    if (base == lib.meshes.end()) return nullptr;
    m = std::make_shared<Mesh>();
    m->name = base->second->name;
    m->vertices = base->second->vertices;
    m->indices = base->second->indices;
    for (auto& v : m->vertices) v.color = {v.color.r * vc.r, v.color.g * vc.g, v.color.b * vc.b, v.color.a * vc.a};
    m->RecalculateBounds();
  }
  lib.meshes[key] = m;
  return m;
}

bool MeshLibrary::Exists(std::string_view name) {
  if (IsPrimitive(name)) return true;
  auto& lib = Lib();
  std::lock_guard lock(lib.mutex);
  return lib.meshes.count(name) > 0;
}

void MeshLibrary::Register(std::string name, std::shared_ptr<Mesh> mesh) {
  auto& lib = Lib();
  std::lock_guard lock(lib.mutex);
  // Drop tinted copies of an older mesh of that name.
  for (auto it = lib.meshes.begin(); it != lib.meshes.end();)
    if (it->first.rfind(name + "#", 0) == 0) it = lib.meshes.erase(it);
    else ++it;
  lib.meshes[name] = std::move(mesh);
}

std::vector<std::string> MeshLibrary::Names() {
  std::vector<std::string> out;
  for (const PrimitiveKind& k : kPrimitives) out.push_back(k.name);
  auto& lib = Lib();
  std::lock_guard lock(lib.mutex);
  for (auto& [k, v] : lib.meshes)
    if (k.find('#') == std::string::npos && !IsPrimitive(k)) out.push_back(k);
  return out;
}

}  // namespace mf
