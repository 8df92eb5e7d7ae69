#pragma once
// Interface rectangles. A RectTransform sits beside the object's Transform
// and places the object inside its parent's rectangle:
//   anchor box   = parent rect min + anchorMin/anchorMax × parent size
//   size         = anchor box size + sizeDelta
//   pivot point  = lerp(anchor box, pivot) + anchoredPosition
// Scale (x, y) and rotation (about z, counter-clockwise on screen) come from
// the object's Transform, so position/scale/rotation tweens work on UI too.
// With safeArea set, the parent rect is first cut to the part of it that lies
// in the screen's safe area (SafeArea.h): a HUD element anchored to the top
// then sits below a notch, one anchored to the bottom above the home
// indicator, on whatever screen.
// Under a Canvas the root rectangle is the screen divided by the canvas scale;
// screen positions are pixels with the origin at the bottom-left.
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace mf {

class Canvas;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;  // x, y: the bottom-left corner
  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  Vector2 size() const { return {width, height}; }
  bool Contains(const Vector2& p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

// 2D affine map (column-major 3 × 3): local canvas units to screen pixels.
using Affine2 = glm::mat3;
inline Vector2 Apply(const Affine2& m, const Vector2& p) { return Vector2(m * Vector3(p, 1)); }

class RectTransform : public Component {
 public:
  Vector2 anchorMin() const { return anchorMin_; }
  void anchorMin(const Vector2& v) { anchorMin_ = v; }
  Vector2 anchorMax() const { return anchorMax_; }
  void anchorMax(const Vector2& v) { anchorMax_ = v; }
  Vector2 pivot() const { return pivot_; }
  void pivot(const Vector2& v) { pivot_ = v; }
  Vector2 anchoredPosition() const { return anchoredPosition_; }
  void anchoredPosition(const Vector2& v) { anchoredPosition_ = v; }
  Vector2 sizeDelta() const { return sizeDelta_; }
  void sizeDelta(const Vector2& v) { sizeDelta_ = v; }
  void SetSizeWithCurrentAnchors(bool horizontal, float size);
  bool safeArea() const { return safeArea_; }
  void safeArea(bool s) { safeArea_ = s; }

  // The rectangle in its own units, relative to the pivot.
  Rect rect() const;
  // Pivot relative to the parent rectangle's pivot, in the parent's units.
  Vector3 localPosition() const;
  void localPosition(const Vector3& p);
  // Pivot on the screen, in pixels.
  Vector3 position() const;
  void position(const Vector3& p);
  Vector3 localScale() const;
  void localScale(const Vector3& s);

  // Corners on the screen: bottom-left, top-left, top-right, bottom-right (z = 0).
  void GetWorldCorners(Vector3 corners[4]) const;
  // The screen box around the corners, in pixels.
  Rect GetScreenRect() const;
  bool ContainsScreenPoint(const Vector2& p) const;

  // The canvas this rectangle is drawn on (nullptr when not under one).
  Canvas* canvas() const;
  // Local units to screen pixels (identity-like when not under a canvas).
  Affine2 LocalToScreen() const;

  // Places a child given the parent's map and rectangle (used by the walkers).
  void Layout(const Affine2& parentToScreen, const Rect& parentRect, Affine2& toScreen, Rect& ownRect) const;

  static void RegisterType();

 private:
  bool ParentFrame(Affine2& toScreen, Rect& rect) const;
  Vector2 AnchorReference(const Rect& parentRect) const;
  // The parent rect this rectangle is anchored in (cut to the safe area when asked).
  Rect AnchorFrame(const Affine2& parentToScreen, const Rect& parentRect) const;

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_{0, 0};
  Vector2 sizeDelta_{100, 100};
  bool safeArea_ = false;
};

// The frame a UI object sits in: the map and rectangle of its nearest
// RectTransform or root Canvas (itself included). False when not under a canvas.
bool UiFrameOf(const GameObject& go, Affine2& toScreen, Rect& rect);

}  // namespace mf
