/*
 * Slides the rectangle by handing the tween a getter and a setter for its anchored position, after
 * placing it at the start so that the delay is spent there.
 */
#include "motion/PopMoveRect.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/RectTransform.h"

void PopMoveRect::OnEnable() {
  auto* rect = GetComponent<mf::RectTransform>();
  if (!rect) {
    mf::Log::WarningF("PopMoveRect on '", name(), "': the object has no RectTransform; nothing moves");
    return;
  }
  // Uses the same rect the tween below is started on, so enabling again replaces a slide still
  // under way.
  mf::Tweens::Kill(rect);
  rect->anchoredPosition({startPos.x, startPos.y});
  mf::Tweens::AnchoredPosition(
      rect, [rect] { return rect->anchoredPosition(); }, [rect](mf::Vector2 p) { rect->anchoredPosition(p); },
      {endPos.x, endPos.y}, time)
      .Delay(delay)
      .Ease(ease);
}
