#include "platform/ui/Canvas.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/ui/UiSystem.h"

namespace mf {

float CanvasScaler::ComputeScale(int w, int h) const {
  if (mode_ == ScaleMode::ConstantPixelSize) return scaleFactor_ > 0 ? scaleFactor_ : 1.f;
  if (reference_.x <= 0 || reference_.y <= 0 || w <= 0 || h <= 0) return 1.f;
  // Blend in log space so that halving and doubling weigh the same.
  float lw = std::log2(float(w) / reference_.x), lh = std::log2(float(h) / reference_.y);
  float m = std::clamp(match_, 0.f, 1.f);
  return std::exp2(lw + (lh - lw) * m);
}

void CanvasScaler::RegisterType() {
  EnumRegistry::Register<ScaleMode>(
      {{"ConstantPixelSize", ScaleMode::ConstantPixelSize}, {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize}});
  TypeRegistry::Instance()
      .Component<CanvasScaler>("CanvasScaler")
      .Field("uiScaleMode", &CanvasScaler::mode_)
      .Field("referenceResolution", &CanvasScaler::reference_)
      .Field("matchWidthOrHeight", &CanvasScaler::match_)
      .Field("scaleFactor", &CanvasScaler::scaleFactor_);
}

float Canvas::scaleFactor() const {
  auto* s = GetComponent<CanvasScaler>();
  float f = s ? s->ComputeScale(Screen::width, Screen::height) : 1.f;
  return f > 1e-6f ? f : 1.f;
}

Vector2 Canvas::size() const { return Vector2{float(Screen::width), float(Screen::height)} / scaleFactor(); }

Rect Canvas::rootRect() const {
  Vector2 s = size();
  return {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};
}

Affine2 Canvas::RootToScreen() const {
  float f = scaleFactor();
  Affine2 m(1);
  m[0][0] = f;
  m[1][1] = f;
  m[2] = Vector3(Screen::width * 0.5f, Screen::height * 0.5f, 1);
  return m;
}

bool Canvas::isRootCanvas() const {
  for (const Transform* t = transform()->parent(); t; t = t->parent())
    if (t->gameObject()->GetComponent<Canvas>()) return false;
  return true;
}

void Canvas::OnEnable() { gameObject()->engine().GetSystem<UiSystem>().AddCanvas(this); }
void Canvas::OnDisable() { gameObject()->engine().GetSystem<UiSystem>().RemoveCanvas(this); }

void Canvas::RegisterType() {
  TypeRegistry::Instance().Component<Canvas>("Canvas").Field("sortingOrder", &Canvas::sortingOrder_);
}

}  // namespace mf
