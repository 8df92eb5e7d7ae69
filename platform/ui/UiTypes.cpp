#include "platform/ui/UiTypes.h"

#include "platform/core/Engine.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderTypes.h"
#include "platform/ui/MethodRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace mf {

void RegisterUiTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterRenderTypes();
  RectTransform::RegisterType();
  CanvasScaler::RegisterType();
  Canvas::RegisterType();
  Graphic::RegisterType();
  Image::RegisterType();
  Text::RegisterType();
  Button::RegisterType();
  MethodRegistry::RegisterCall<ParticleSystem>("Play", [](ParticleSystem& p) { p.Play(); });
  MethodRegistry::RegisterCall<ParticleSystem>("Stop", [](ParticleSystem& p) { p.Stop(); });
}

}  // namespace mf
