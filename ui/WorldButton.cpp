/*
 * Places a screen element over this object's world position in LateUpdate, using OnScreen to
 * project and test the point, and hides the element when the test fails.
 */
#include "ui/WorldButton.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"

using namespace mf;

bool WorldButton::OnScreen(const Camera& cam, const Vector3& world, Vector2& screen) {
  const Vector3 p = cam.WorldToScreenPoint(world);
  screen = {p.x, p.y};
  // Behind the camera the projection flips through the centre: z tells.
  return p.z > cam.nearClipPlane() && p.x >= 0 && p.y >= 0 && p.x <= float(Screen::width) &&
         p.y <= float(Screen::height);
}

void WorldButton::LateUpdate() {
  RectTransform* e = element.Get();
  if (!e) return;
  Camera* cam = Camera::main();
  Vector2 at;
  const bool shown = cam && OnScreen(*cam, transform()->position(), at);
  if (shown) {
    e->position({at.x, at.y, 0});
    // Near an edge the whole button stays on screen, off its point if need be.
    const Rect r = e->GetScreenRect();
    const float w = float(Screen::width), h = float(Screen::height);
    // With w 1080 and a button 200 wide at x 950, the clamp gives 880 and dx is -70. A button as
    // wide as the screen or wider is not shifted, since the clamp would have no valid range.
    const float dx = r.width >= w ? 0 : std::clamp(r.x, 0.f, w - r.width) - r.x;
    const float dy = r.height >= h ? 0 : std::clamp(r.y, 0.f, h - r.height) - r.y;
    if (dx != 0 || dy != 0) e->position({at.x + dx, at.y + dy, 0});
  }
  // Switched after placing, so a returning element does not appear at its old spot. SetActive is
  // called only on a change.
  if (e->gameObject()->activeSelf() != shown) e->gameObject()->SetActive(shown);
}

void RegisterWorldButtonTypes() {
  TypeRegistry::Instance().Component<WorldButton>("WorldButton").Field("element", &WorldButton::element);
}
