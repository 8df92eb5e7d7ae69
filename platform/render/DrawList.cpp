#include "platform/render/DrawList.h"

namespace mf {

void DynGeometry::Use(const Texture* tex, BlendMode blend, float mode) {
  if (!batches.empty() && batches.back().blend == blend) {
    DynBatch& b = batches.back();
    if (mode > 0.5f) return;  // text samples unit 1 whatever unit 0 holds
    if (b.texture == tex && b.usesTexture) return;
    if (!b.usesTexture) {
      b.texture = tex;
      b.usesTexture = true;
      return;
    }
  }
  DynBatch b;
  b.texture = tex;
  b.blend = blend;
  b.firstIndex = static_cast<uint32_t>(indices.size());
  b.usesTexture = mode < 0.5f;
  batches.push_back(b);
}

void DynGeometry::Polygon(const Texture* tex, BlendMode blend, const Vector3* p, const Vector2* uv, int n,
                          const Vector4& color) {
  if (n < 3) return;
  Use(tex, blend, 0);
  auto base = static_cast<uint32_t>(vertices.size());
  for (int i = 0; i < n; ++i) vertices.push_back({p[i], uv[i], color, 0});
  for (int i = 1; i + 1 < n; ++i) indices.insert(indices.end(), {base, base + uint32_t(i), base + uint32_t(i + 1)});
  batches.back().indexCount += uint32_t(3 * (n - 2));
}

void DynGeometry::Quad(const Texture* tex, BlendMode blend, const Vector3 p[4], const Vector2 uv[4],
                       const Vector4& color, float mode) {
  Use(tex, blend, mode);
  auto base = static_cast<uint32_t>(vertices.size());
  for (int i = 0; i < 4; ++i) vertices.push_back({p[i], uv[i], color, mode});
  indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  batches.back().indexCount += 6;
}

void CameraPass::Clear() {
  instances.clear();
  opaque.clear();
  outlines.clear();
  transparent.clear();
  shadows.clear();
  dynamic.Clear();
}

int CameraPass::DrawCalls() const {
  int n = static_cast<int>(opaque.size() + outlines.size() + transparent.size());
  if (!shadows.empty()) ++n;
  for (auto& b : dynamic.batches)
    if (b.indexCount) ++n;
  return n;
}

int DrawList::DrawCalls() const {
  int n = 0;
  for (auto& p : passes) n += p.DrawCalls();
  for (auto& b : overlay.batches)
    if (b.indexCount) ++n;
  return n;
}

}  // namespace mf
