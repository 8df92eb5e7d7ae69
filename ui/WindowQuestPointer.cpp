/*
 * Points arrows at targets that lie outside the middle of the screen. WindowQuestPointer holds the
 * ordered target list, and SetAll hands entry i to arrow i; it runs after each addition or removal
 * because those shift the indices. Each QuestPointer then works alone in Update: it turns its
 * pivot by the heading from player to target, hides the pivot if the target is well inside the
 * screen, and otherwise lets PlaceHead set the head out along the pivot and clamp it.
 */
#include "ui/WindowQuestPointer.h"

#include <algorithm>
#include <cmath>

#include "levels/LevelController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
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
  // atan2 gives -180 to 180, so a direction straight along -z comes out as -90 and is returned as
  // 270. A zero vector gives 0.
  float n = std::atan2(dir.z, dir.x) * kRadToDeg;
  return n < 0 ? n + 360 : n;
}

float QuestPointer::Margin() { return MarginFor(Camera::main()); }

float QuestPointer::MarginFor(const Camera* cam) {
  float aspect = cam ? cam->aspect() : float(Screen::width) / float(std::max(Screen::height, 1));
  // On a 1080 by 1920 screen the aspect is 0.5625, so the margin is 0.5625 * 1080 * 0.2 = 121.5
  // pixels.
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
  const Vector3 aim = t->position();
  const Vector3 screen = cam->WorldToScreenPoint(aim);

  // Without a player dir stays zero, and the arrow points along +x.
  Vector3 dir{0};
  if (LevelController::_instance)
    if (PlayerController* p = LevelController::_instance->currentPlayer.Get())
      dir = NormalisedOrZero(aim - p->transform()->position());
  pivot->transform()->rotation(math::Euler(0, 0, GetAngleFromVectorFloat(dir)));

  const float w = float(Screen::width), h = float(Screen::height), r = MarginFor(cam);
  // This test uses r on all four edges: with r 121.5 on 1080 by 1920, the arrow hides for x
  // between 121.5 and 958.5 and y between 121.5 and 1798.5.
  if (screen.x > r && screen.x < w - r && screen.y > r && screen.y < h - r) {
    pivot->gameObject()->SetActive(false);
    return;
  }
  pivot->gameObject()->SetActive(true);
  if (RectTransform* head = pointerRectTransformChild.Get()) PlaceHead(*head, w, h, r);
}

// Out along the pivot, then pulled back inside the band. The same as setting
// the head's local position, reading its position and setting the clamped
// one, with the parent's frame looked up once instead of three times.
void QuestPointer::PlaceHead(RectTransform& head, float w, float h, float r) {
  // With w 1080 the head sits 558 units out on the pivot's own x axis, so the pivot's rotation
  // carries it toward the target.
  const Vector3 out{450 + w * 0.1f, 0, 0};
  // std::clamp requires its upper bound not to be below its lower one, which std::max ensures when
  // the margins exceed the screen.
  auto clamped = [&](const Vector3& at) {
    return Vector3{std::clamp(at.x, r, std::max(r, w - r)), std::clamp(at.y, 2 * r, std::max(2 * r, h - 2 * r)), at.z};
  };
  Transform* parent = head.transform()->parent();
  const Canvas* own = head.gameObject()->GetComponent<Canvas>();
  Affine2 pm;
  Rect pr;
  if (head.safeArea() || (own && own->isRootCanvas()) || !parent || !UiFrameOf(*parent->gameObject(), pm, pr)) {
    head.localPosition(out);
    head.position(clamped(head.position()));
    return;
  }
  // The head's anchor point in its parent's rectangle.
  const Vector2 lo = pr.min() + head.anchorMin() * pr.size();
  const Vector2 hi = pr.min() + head.anchorMax() * pr.size();
  const Vector2 anchor = lo + (hi - lo) * head.pivot();
  head.anchoredPosition(Vector2(out) - anchor);
  Affine2 toScreen;
  Rect rect;
  // Laid out after the unclamped position is set, so mapping the origin gives the head's place on
  // screen before clamping.
  head.Layout(pm, pr, toScreen, rect);
  const Vector3 at{Apply(toScreen, {0, 0}), 0};
  // The clamped screen point goes back into the parent's space, and subtracting the anchor makes
  // it an anchored position.
  head.anchoredPosition(Apply(glm::inverse(pm), Vector2(clamped(at))) - anchor);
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
  // With two arrows, adding A, B and C gives [C, B, A] and A waits; removing C gives the arrows to
  // B and A. A target already listed keeps its place.
  if (std::find(target.begin(), target.end(), Ref<Transform>(_target)) == target.end())
    target.insert(target.begin(), Ref<Transform>(_target));
  SetAll();
}

void WindowQuestPointer::RemoveTarget(Transform* _target) {
  auto it = std::find(target.begin(), target.end(), Ref<Transform>(_target));
  if (it != target.end()) {
    // Taken before the erase, while the index still matches the arrow that holds this target.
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

// The arrow objects are not deactivated here; an active arrow hides its pivot at its next Update,
// once it finds no target.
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
