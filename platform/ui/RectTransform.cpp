#include "platform/ui/RectTransform.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/SafeArea.h"

namespace mf {

namespace {

Affine2 Translate(const Vector2& t) {
  Affine2 m(1);
  m[2] = Vector3(t, 1);
  return m;
}

// Rotation about z and scale in x, y from the object's Transform.
Affine2 RotateScale(const Transform& t) {
  glm::mat3 r = glm::mat3_cast(t.localRotation());
  Vector3 s = t.localScale();
  Affine2 m(1);
  m[0] = Vector3(r[0][0] * s.x, r[0][1] * s.x, 0);
  m[1] = Vector3(r[1][0] * s.y, r[1][1] * s.y, 0);
  return m;
}

Canvas* RootCanvasOn(const GameObject& go) {
  auto* c = go.GetComponent<Canvas>();
  return c && c->isRootCanvas() ? c : nullptr;
}

}  // namespace

bool UiFrameOf(const GameObject& go, Affine2& toScreen, Rect& rect) {
  if (Canvas* c = RootCanvasOn(go)) {
    toScreen = c->RootToScreen();
    rect = c->rootRect();
    return true;
  }
  Transform* parent = go.transform()->parent();
  if (!parent) return false;
  Affine2 pm;
  Rect pr;
  if (!UiFrameOf(*parent->gameObject(), pm, pr)) return false;
  if (auto* rt = go.GetComponent<RectTransform>()) {
    rt->Layout(pm, pr, toScreen, rect);
  } else {
    toScreen = pm;  // a plain object passes its parent's frame through
    rect = pr;
  }
  return true;
}

Vector2 RectTransform::AnchorReference(const Rect& pr) const {
  Vector2 lo = pr.min() + anchorMin_ * pr.size();
  Vector2 hi = pr.min() + anchorMax_ * pr.size();
  return lo + (hi - lo) * pivot_;
}

Rect RectTransform::AnchorFrame(const Affine2& pm, const Rect& pr) const {
  if (!safeArea_) return pr;
  float det = glm::determinant(pm);
  if (std::abs(det) < 1e-12f) return pr;
  // The safe rectangle in the parent's units (parents stand upright on the screen).
  Rect safe = SafeArea::ScreenRect();
  Affine2 inv = glm::inverse(pm);
  Vector2 a = Apply(inv, safe.min()), b = Apply(inv, safe.max());
  Vector2 lo = glm::max(pr.min(), glm::min(a, b));
  Vector2 hi = glm::max(glm::min(pr.max(), glm::max(a, b)), lo);
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void RectTransform::Layout(const Affine2& pm, const Rect& parentRect, Affine2& toScreen, Rect& own) const {
  const Rect pr = AnchorFrame(pm, parentRect);
  Vector2 lo = pr.min() + anchorMin_ * pr.size();
  Vector2 hi = pr.min() + anchorMax_ * pr.size();
  Vector2 size = glm::max(hi - lo + sizeDelta_, Vector2{0, 0});
  Vector2 pivotPos = lo + (hi - lo) * pivot_ + anchoredPosition_;
  toScreen = pm * Translate(pivotPos) * RotateScale(*transform());
  own = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

bool RectTransform::ParentFrame(Affine2& toScreen, Rect& rect) const {
  Transform* parent = transform()->parent();
  if (RootCanvasOn(*gameObject())) return false;
  if (!parent) return false;
  if (!UiFrameOf(*parent->gameObject(), toScreen, rect)) return false;
  rect = AnchorFrame(toScreen, rect);
  return true;
}

void RectTransform::SetSizeWithCurrentAnchors(bool horizontal, float size) {
  Affine2 pm;
  Rect pr{0, 0, 0, 0};
  ParentFrame(pm, pr);
  int axis = horizontal ? 0 : 1;
  float anchorSpan = (anchorMax_[axis] - anchorMin_[axis]) * pr.size()[axis];
  sizeDelta_[axis] = size - anchorSpan;
}

Rect RectTransform::rect() const {
  Affine2 m;
  Rect r;
  if (UiFrameOf(*gameObject(), m, r)) return r;
  // Not under a canvas: the size is the size delta.
  return {-pivot_.x * sizeDelta_.x, -pivot_.y * sizeDelta_.y, sizeDelta_.x, sizeDelta_.y};
}

Affine2 RectTransform::LocalToScreen() const {
  Affine2 m(1);
  Rect r;
  if (!UiFrameOf(*gameObject(), m, r)) return Translate(anchoredPosition_) * RotateScale(*transform());
  return m;
}

Vector3 RectTransform::localPosition() const {
  Affine2 pm;
  Rect pr;
  float z = transform()->localPosition().z;
  if (!ParentFrame(pm, pr)) return {anchoredPosition_, z};
  return {AnchorReference(pr) + anchoredPosition_, z};
}

void RectTransform::localPosition(const Vector3& p) {
  Affine2 pm;
  Rect pr;
  if (!ParentFrame(pm, pr)) {
    anchoredPosition_ = Vector2(p);
    return;
  }
  anchoredPosition_ = Vector2(p) - AnchorReference(pr);
}

Vector3 RectTransform::position() const {
  Affine2 m = LocalToScreen();
  return {Apply(m, {0, 0}), 0};
}

void RectTransform::position(const Vector3& p) {
  Affine2 pm;
  Rect pr;
  if (!ParentFrame(pm, pr)) {
    anchoredPosition_ = Vector2(p);
    return;
  }
  Vector2 local = Apply(glm::inverse(pm), Vector2(p));
  anchoredPosition_ = local - AnchorReference(pr);
}

Vector3 RectTransform::localScale() const { return transform()->localScale(); }
void RectTransform::localScale(const Vector3& s) { transform()->localScale(s); }

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
  Affine2 m = LocalToScreen();
  Rect r = rect();
  const Vector2 local[4] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
  for (int i = 0; i < 4; ++i) corners[i] = Vector3(Apply(m, local[i]), 0);
}

Rect RectTransform::GetScreenRect() const {
  Vector3 c[4];
  GetWorldCorners(c);
  Vector2 lo(c[0]), hi(c[0]);
  for (auto& p : c) {
    lo = glm::min(lo, Vector2(p));
    hi = glm::max(hi, Vector2(p));
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool RectTransform::ContainsScreenPoint(const Vector2& p) const {
  Affine2 m = LocalToScreen();
  float det = glm::determinant(m);
  if (std::abs(det) < 1e-12f) return false;  // scaled to nothing
  return rect().Contains(Apply(glm::inverse(m), p));
}

Canvas* RectTransform::canvas() const {
  for (const Transform* t = transform(); t; t = t->parent())
    if (Canvas* c = RootCanvasOn(*t->gameObject())) return c;
  return nullptr;
}

void RectTransform::RegisterType() {
  TypeRegistry::Instance()
      .Component<RectTransform>("RectTransform")
      .Field("anchorMin", &RectTransform::anchorMin_)
      .Field("anchorMax", &RectTransform::anchorMax_)
      .Field("pivot", &RectTransform::pivot_)
      .Field("anchoredPosition", &RectTransform::anchoredPosition_)
      .Field("sizeDelta", &RectTransform::sizeDelta_)
      .Field("safeArea", &RectTransform::safeArea_);
}

}  // namespace mf
