#pragma once
// Registration of the rendering components with the content registry:
// Renderer (base), MeshRenderer, SpriteRenderer, LineRenderer, TextMesh,
// Camera, Light, ParticleSystem (+ ParticleBurst), BlobShadow, Outline, and
// the "material:" and "sprite:" name lookups used by content validation.
// Safe to call more than once.
namespace mf {
void RegisterRenderTypes();
}  // namespace mf
