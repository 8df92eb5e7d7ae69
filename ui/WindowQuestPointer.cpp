#include "ui/WindowQuestPointer.h"

#include <algorithm>
#include <cmath>

#include "levels/LevelController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "player/PlayerController.h"

using namespace mf;

namespace {
constexpr float kTiny = 1e-5f;
constexpr float kRadToDeg = 57.29578f;

Vector3 NormalisedOrZero(const Vector3& v) {
  float l = glm::length(v);
  return l > kTiny ? v / l : Vector3(0);
}
}  // namespace

// [SECTION] one arrow -----------------------------------------------------------

float QuestPointer::GetAngleFromVectorFloat(Vector3 dir) {
  dir = NormalisedOrZero(dir);
  float n = std::atan2(dir.z, dir.x) * kRadToDeg;
  return n < 0 ? n + 360 : n;
}

float QuestPointer::Margin() {
  Camera* cam = Camera::main();
  float aspect = cam ? cam->aspect() : float(Screen::width) / float(std::max(Screen::height, 1));
  return aspect * float(Screen::width) * 0.2f;
}

void QuestPointer::Update() {
  RectTransform* pivot = pointerRectTransform.Get();
  Transform* t = targetPosition.Get();
  if (!t) {
    if (pivot) pivot->gameObject()->SetActive(false);
    return;
  }
  Camera* cam = Camera::main();
  if (!pivot || !cam) return;
  const Vector3 screen = cam->WorldToScreenPoint(t->position());

  Vector3 dir{0};
  if (LevelController::_instance)
    if (PlayerController* p = LevelController::_instance->currentPlayer.Get())
      dir = NormalisedOrZero(t->position() - p->transform()->position());
  pivot->transform()->rotation(math::Euler(0, 0, GetAngleFromVectorFloat(dir)));

  const float w = float(Screen::width), h = float(Screen::height), r = Margin();
  if (screen.x > r && screen.x < w - r && screen.y > r && screen.y < h - r) {
    pivot->gameObject()->SetActive(false);
    return;
  }
  pivot->gameObject()->SetActive(true);
  RectTransform* head = pointerRectTransformChild.Get();
  if (!head) return;
  head->localPosition({450 + w * 0.1f, 0, 0});
  Vector3 at = head->position();
  head->position({std::clamp(at.x, r, std::max(r, w - r)), std::clamp(at.y, 2 * r, std::max(2 * r, h - 2 * r)), at.z});
}

bool QuestPointer::IsOverOtherUIElement() const {
  RectTransform* head = pointerRectTransformChild.Get();
  if (!head) return false;
  Vector3 p = head->position();
  return !EventSystem::RaycastAll({p.x, p.y}).empty();
}

// [SECTION] the set of arrows -------------------------------------------------------

void WindowQuestPointer::AddTartget(Transform* _target) {
  if (!_target) return;
  if (std::find(target.begin(), target.end(), Ref<Transform>(_target)) == target.end())
    target.insert(target.begin(), Ref<Transform>(_target));
  SetAll();
}

void WindowQuestPointer::RemoveTarget(Transform* _target) {
  auto it = std::find(target.begin(), target.end(), Ref<Transform>(_target));
  if (it != target.end()) {
    size_t i = size_t(it - target.begin());
    if (i < pointers.size())
      if (QuestPointer* p = pointers[i].Get()) {
        p->targetPosition.Reset();
        p->gameObject()->SetActive(false);
      }
    target.erase(it);
  }
  SetAll();
}

void WindowQuestPointer::ClearAll() {
  target.clear();
  for (auto& p : pointers)
    if (p) p->targetPosition.Reset();
}

void WindowQuestPointer::SetAll() {
  // Piles destroyed with their level hold no arrow.
  std::erase_if(target, [](const Ref<Transform>& t) { return !t; });
  for (size_t i = 0; i < pointers.size(); ++i) {
    QuestPointer* p = pointers[i].Get();
    if (!p) continue;
    if (i < target.size()) {
      p->targetPosition = target[i];
      p->gameObject()->SetActive(true);
    } else {
      p->targetPosition.Reset();
      p->gameObject()->SetActive(false);
    }
  }
}

void RegisterWindowQuestPointerTypes() {
  TypeRegistry::Instance()
      .Component<QuestPointer>("QuestPointer")
      .Field("pointerRectTransform", &QuestPointer::pointerRectTransform)
      .Field("pointerRectTransformChild", &QuestPointer::pointerRectTransformChild);
  TypeRegistry::Instance()
      .Component<WindowQuestPointer>("WindowQuestPointer")
      .Field("pointers", &WindowQuestPointer::pointers);
}
