/*
 * Runs the crossing as one coroutine: the trigger checks the setup and starts Cross, which takes
 * control from the current player, chains three moves with a wait after each and then gives
 * control back. The waits, not the tweens, set the pace, so a changed duration needs its wait
 * changed too.
 */
#include "player/RopeJumpScript.h"

#include "levels/LevelController.h"
#include "platform/anim/Animation.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Physics.h"
#include "platform/tween/Tweens.h"
#include "player/PlayerController.h"
#include "player/PlayerTouchMovement.h"
#include "progress/GameController.h"

using namespace mf;

namespace {

// Looked up again after the waits in Cross, since the current player may have changed or gone
// meanwhile.
PlayerController* Current() {
  return LevelController::_instance ? LevelController::_instance->currentPlayer.Get() : nullptr;
}

void Play(PlayerController* p, const char* state) {
  if (p && p->touchMgmt && p->touchMgmt->anim) p->touchMgmt->anim->Play(state, 0);
}

}  // namespace

void RopeJumpScript::OnTriggerEnter(Collider& other) {
  if (!other.gameObject()->CompareTag("Player")) return;
  if (GameController::_instance && !GameController::_instance->playerCanMove) return;
  if (!startPos || !endPos || !endFloorPos) {
    Log::ErrorF("RopeJumpScript '", gameObject()->name, "': startPos, endPos and endFloorPos must all be set");
    return;
  }
  StartCoroutine(Cross(other.transform()));
}

// Takes a Ref rather than a pointer, so a character destroyed during a wait is noticed and its
// moves are skipped.
Coroutine RopeJumpScript::Cross(Ref<Transform> _character) {
  const Vector3 hang{0, kHang, 0};
  if (PlayerController* p = Current()) {
    // Also clears playerCanMove, so the volume starts no second crossing.
    p->StopWorking();
    p->SetDirection(endPos.Get());
    Play(p, "ropeon");
  }
  if (_character) Tweens::Move(_character.Get(), startPos->position() - hang, 0.45f).Delay(0.25f).Ease(Ease::InSine);
  // Covers the 0.25 s delay and the 0.45 s move exactly.
  co_await WaitForSeconds(0.7f);

  if (_character && endPos) Tweens::Move(_character.Get(), endPos->position() - hang, 2).Ease(Ease::InOutSine);
  // Slightly longer than the 2 s move, so the next one starts after it has ended.
  co_await WaitForSeconds(2.03f);

  Play(Current(), "ropeoff");
  if (_character && endFloorPos) Tweens::Move(_character.Get(), endFloorPos->position(), 0.3f).Ease(Ease::InSine);
  co_await WaitForSeconds(0.35f);

  if (PlayerController* p = Current()) p->StartWorking();
}

void RegisterRopeJumpScriptTypes() {
  TypeRegistry::Instance()
      .Component<RopeJumpScript>("RopeJumpScript")
      .Field("startPos", &RopeJumpScript::startPos)
      .Field("endPos", &RopeJumpScript::endPos)
      .Field("endFloorPos", &RopeJumpScript::endFloorPos);
}
