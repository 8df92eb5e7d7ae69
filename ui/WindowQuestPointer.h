#pragma once
// Screen-edge arrows toward quest targets (the fuel piles still holding
// fuel). A fixed set of arrows: target i is shown by arrow i, so targets
// beyond the arrows wait until earlier ones are removed.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace mf {
class Camera;
class RectTransform;
class Transform;
}  // namespace mf

class QuestPointer : public mf::Behaviour {
 public:
  mf::Ref<mf::Transform> targetPosition;
  // The pivot, turned toward the target, and the head on it, kept on screen.
  mf::Ref<mf::RectTransform> pointerRectTransform;
  mf::Ref<mf::RectTransform> pointerRectTransformChild;

  void Update() override;
  // Heading in the ground plane, degrees 0..360 from +x toward +z.
  static float GetAngleFromVectorFloat(mf::Vector3 dir);
  bool IsOverOtherUIElement() const;
  // The band along the screen edges where a target counts as off screen:
  // horizontal r pixels, vertical 2r.
  static float Margin();
  static float MarginFor(const mf::Camera* cam);

 private:
  static void PlaceHead(mf::RectTransform& head, float w, float h, float r);
};

class WindowQuestPointer : public mf::Behaviour {
 public:
  // Most recently added first.
  std::vector<mf::Ref<mf::Transform>> target;
  std::vector<mf::Ref<QuestPointer>> pointers;

  void AddTartget(mf::Transform* _target);
  void RemoveTarget(mf::Transform* _target);
  void ClearAll();
  void SetAll();
};

void RegisterWindowQuestPointerTypes();
