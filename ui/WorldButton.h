#pragma once
// An interface element that stands over a point of the world. It sits on the
// root of a small canvas placed in the world (a root canvas ignores its own
// transform), so the point is this object's position: every frame, after the
// camera has moved, `element`'s pivot goes where the main camera projects the
// point, and the element is hidden while the point is off screen or behind
// the camera. Author the pivot (e.g. bottom centre) to set it above the point;
// near a screen edge the element is pushed back inside whole.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace mf {
class Camera;
class RectTransform;
}  // namespace mf

class WorldButton : public mf::Behaviour {
 public:
  // After the follow camera's LateUpdate (order 0), so the element is placed
  // with the view that is drawn this frame.
  static constexpr int kAfterCamera = 100;

  mf::Ref<mf::RectTransform> element;  // authored; a child of this object

  WorldButton() { ExecutionOrder(kAfterCamera); }
  void LateUpdate() override;

  // Where `cam` shows `world`, in screen pixels; false when the point is off
  // screen or not in front of the near plane.
  static bool OnScreen(const mf::Camera& cam, const mf::Vector3& world, mf::Vector2& screen);
};

void RegisterWorldButtonTypes();
