#include "platform/ui/UiTypes.h"

#include "platform/core/Engine.h"
#include "platform/input/InputTimeline.h"
#include "platform/render/RenderTypes.h"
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
  InputTimeline::SetTargetLocator([](const std::string& path) -> std::optional<Vector2> {
    Engine* e = Engine::Current();
    if (!e) return std::nullopt;
    return e->GetSystem<UiSystem>().CenterOf(path);
  });
}

}  // namespace mf
