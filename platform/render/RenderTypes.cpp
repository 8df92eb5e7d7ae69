#include "platform/render/RenderTypes.h"

#include "platform/core/Assets.h"
#include "platform/core/Reflection.h"
#include "platform/render/Camera.h"
#include "platform/render/CullGroup.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Sprite.h"
#include "platform/render/TextLayout.h"

namespace mf {

void RegisterRenderTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  EnumRegistry::Register<TextAnchor>({{"UpperLeft", TextAnchor::UpperLeft},
                                      {"UpperCenter", TextAnchor::UpperCenter},
                                      {"UpperRight", TextAnchor::UpperRight},
                                      {"MiddleLeft", TextAnchor::MiddleLeft},
                                      {"MiddleCenter", TextAnchor::MiddleCenter},
                                      {"MiddleRight", TextAnchor::MiddleRight},
                                      {"LowerLeft", TextAnchor::LowerLeft},
                                      {"LowerCenter", TextAnchor::LowerCenter},
                                      {"LowerRight", TextAnchor::LowerRight}});
  Renderer::RegisterType();
  MeshRenderer::RegisterType();
  SpriteRenderer::RegisterType();
  LineRenderer::RegisterType();
  TextMesh::RegisterType();
  Camera::RegisterType();
  Light::RegisterType();
  ParticleSystem::RegisterType();
  BlobShadow::RegisterType();
  Outline::RegisterType();
  CullGroup::RegisterType();
  Assets::SetLookup("material", [](std::string_view n) { return MaterialLibrary::Exists(n); });
  Assets::SetLookup("sprite", [](std::string_view n) { return SpriteLibrary::Exists(n); });
}

}  // namespace mf
