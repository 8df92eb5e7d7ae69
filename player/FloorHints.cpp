/*
 * Measures the distance from the hint to the current character each frame and drives a one-way
 * sequence: show, wait, fade. Frames without a level or character change nothing. Nothing here
 * hides the holder or clears isDone_, so a faded hint does not come back when the character
 * returns.
 */
#include "player/FloorHints.h"

#include "levels/LevelController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Renderer.h"
#include "player/PlayerController.h"

using namespace mf;

void FloorHints::Update() {
  LevelController* lc = LevelController::_instance;
  if (!lc || !lc->currentPlayer) return;
  float distance = glm::distance(transform()->position(), lc->currentPlayer->transform()->position());
  if (distance < kShowDistance && holder) holder->SetActive(true);
  // The return also covers the frame that sets isDone_, so fading starts one Update later.
  if (!isDone_) {
    if (distance < kDoneDistance) isDone_ = true;
    return;
  }
  float k = kFadeRate * Time::deltaTime;
  for (auto& img : imgs)
    if (img) {
      Color c = img->color();
      c.a = math::Smooth(c.a, 0, k);
      img->color(c);
    }
  for (auto& txt : txts)
    if (txt) {
      Color c = txt->color();
      c.a = math::Smooth(c.a, 0, k);
      txt->color(c);
    }
}

void RegisterFloorHintsTypes() {
  TypeRegistry::Instance()
      .Component<FloorHints>("FloorHints")
      .Field("holder", &FloorHints::holder)
      .Field("imgs", &FloorHints::imgs)
      .Field("txts", &FloorHints::txts);
}
