#pragma once
// What one frame draws, built on the CPU by the render system and handed to
// the GL backend: instanced mesh batches (one draw per mesh × shader ×
// texture × blend), blob shadows, dynamic geometry (sprites, particles,
// lines, 3D text) and the interface overlay.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace mf {

struct InstanceData {
  Matrix4x4 model;
  Vector4 color;
  Vector4 uvTransform;  // offset.xy, scale.xy
  Vector4 params;       // fill, outline width, 0, 0
};

struct MeshBatch {
  const Mesh* mesh = nullptr;
  const Texture* texture = nullptr;  // nullptr: white
  ShaderKind shader = ShaderKind::Lit;
  BlendMode blend = BlendMode::Opaque;
  bool doubleSided = false;
  uint32_t firstInstance = 0;
  uint32_t instanceCount = 0;
};

// Dynamic geometry: textured, coloured triangles in world space (3D) or in
// screen pixels (overlay). mode 0 samples an RGBA texture, 1 a distance-field
// font atlas.
struct DynVertex {
  Vector3 position;
  Vector2 uv;
  Vector4 color;
  float mode;
};

struct DynBatch {
  const Texture* texture = nullptr;  // unit 0; the font atlas is always on unit 1
  BlendMode blend = BlendMode::Transparent;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  bool usesTexture = false;  // holds mode-0 quads (else only text: any texture will do)
};

struct DynGeometry {
  std::vector<DynVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<DynBatch> batches;
  void Clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
  }
  // Appends a quad (corners in order around the edge). Text quads (mode 1)
  // join whatever batch is open, so text and atlas sprites draw together.
  void Quad(const Texture* tex, BlendMode blend, const Vector3 p[4], const Vector2 uv[4], const Vector4& color,
            float mode);
  // Appends a triangle fan around p[0] (radial fills).
  void Polygon(const Texture* tex, BlendMode blend, const Vector3* p, const Vector2* uv, int n, const Vector4& color);
  // Starts (or continues) a batch for the next indices.
  void Use(const Texture* tex, BlendMode blend, float mode);
};

struct CameraPass {
  Matrix4x4 view{1}, projection{1};
  Vector3 cameraPosition{0, 0, 0};
  Color clearColor;
  bool clear = true;
  Vector3 lightDirection{0, -1, 0};  // the direction light travels
  Color lightColor = Color::White();
  Color ambient{0.45f, 0.45f, 0.5f, 1};

  std::vector<InstanceData> instances;
  std::vector<MeshBatch> opaque;       // sorted by state
  std::vector<MeshBatch> outlines;     // outline hulls, drawn before the opaque pass
  std::vector<MeshBatch> transparent;  // back to front
  std::vector<InstanceData> shadows;   // blob shadow quads on the ground
  DynGeometry dynamic;                 // back to front

  void Clear();
  int DrawCalls() const;
};

struct DrawList {
  std::vector<CameraPass> passes;
  DynGeometry overlay;  // interface, in screen pixels
  int DrawCalls() const;
};

struct RenderStats {
  int drawCalls = 0;
  int instances = 0;
  int visibleRenderers = 0;
  int culledRenderers = 0;
  int triangles = 0;
  // Wall time of the last frame drawn by EndFrame: building its draw list
  // (culling included) and issuing it to the backend. 0 when nothing drew.
  double buildMs = 0;
  double drawMs = 0;
};

}  // namespace mf
