#pragma once
// A screen-space canvas: the root of an interface tree, drawn over the 3D
// view. Its rectangle is the screen in canvas units: pixels divided by the
// scale factor of a CanvasScaler on the same object (1 without one).
// Canvases draw in increasing sortingOrder, then in creation order; inside a
// canvas children draw after their parent, siblings in order.
//
// The joystick's pixel canvas is a Canvas with a ConstantPixelSize scaler
// (scale 1): an element anchored at the lower-left (anchors and pivot chosen
// by the author) then takes screen pixels as its anchored position.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/RectTransform.h"

namespace mf {

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class CanvasScaler : public Component {
 public:
  ScaleMode uiScaleMode() const { return mode_; }
  void uiScaleMode(ScaleMode m) { mode_ = m; }
  Vector2 referenceResolution() const { return reference_; }
  void referenceResolution(const Vector2& r) { reference_ = r; }
  // 0: match the width, 1: match the height, between: a log-space blend.
  float matchWidthOrHeight() const { return match_; }
  void matchWidthOrHeight(float m) { match_ = m; }
  float scaleFactor() const { return scaleFactor_; }  // ConstantPixelSize
  void scaleFactor(float s) { scaleFactor_ = s; }

  float ComputeScale(int screenWidth, int screenHeight) const;
  static void RegisterType();

 private:
  ScaleMode mode_ = ScaleMode::ScaleWithScreenSize;
  Vector2 reference_{1080, 1920};
  float match_ = 0;
  float scaleFactor_ = 1;
};

class Canvas : public Behaviour {
 public:
  int sortingOrder() const { return sortingOrder_; }
  void sortingOrder(int o) { sortingOrder_ = o; }
  float scaleFactor() const;          // pixels per canvas unit now
  Vector2 size() const;               // canvas units
  Rect rootRect() const;              // relative to the canvas centre
  Affine2 RootToScreen() const;
  // A canvas nested under another acts as a plain rectangle of its parent.
  bool isRootCanvas() const;

  void OnEnable() override;
  void OnDisable() override;
  static void RegisterType();

 private:
  int sortingOrder_ = 0;
};

}  // namespace mf
