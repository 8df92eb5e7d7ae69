/*
 * Reacts to the player entering and leaving station triggers by moving the level's camera and
 * calling the shared WindowManager. The upgrade stations close their panels on exit. The armory
 * instead stops the player moving and places the player at a set spot, and the controls return
 * when the window manager closes its panel. Controllers and camera are looked up at each event,
 * and a missing one skips the step that needs it.
 */
#include "ui/StationPoints.h"

#include "levels/LevelController.h"
#include "levels/LevelScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/sched/Scheduler.h"
#include "player/FollowCamera.h"
#include "player/PlayerController.h"
#include "progress/GameController.h"
#include "ui/WindowManager.h"

using namespace mf;

namespace {
bool IsPlayer(Collider& other) { return other.gameObject()->CompareTag("Player"); }

// A station opens for the player only while the minigun is off.
bool MayOpen(Collider& other) {
  // Without a LevelController the minigun counts as off, so the station still opens.
  LevelController* lc = LevelController::_instance;
  return IsPlayer(other) && !(lc && lc->onMiniGun);
}

FollowCamera* LevelCamera() {
  LevelController* lc = LevelController::_instance;
  LevelScript* level = lc ? lc->currentLevel.Get() : nullptr;
  return level ? level->cam.Get() : nullptr;
}

// WindowManager's SlideOut undoes this view by calling DefaultFollow.
void StationView() {
  if (FollowCamera* cam = LevelCamera()) cam->ChangeRotAndMove({40, 0, 0}, {0, 0, -20});
}

WindowManager* Windows() {
  if (!WindowManager::_instance) Log::Warning("station: no WindowManager; its panel cannot show");
  return WindowManager::_instance;
}
}  // namespace

void GunUpgradePoint::OnTriggerEnter(Collider& other) {
  if (!MayOpen(other)) return;
  StationView();
  if (WindowManager* wm = Windows()) wm->ShowGunUpgradePanel();
}

void GunUpgradePoint::OnTriggerExit(Collider& other) {
  // The minigun is not checked here, so a panel opened before the power-up began still closes when
  // the player leaves.
  if (!IsPlayer(other)) return;
  if (WindowManager* wm = Windows()) wm->CloseGunUpgradePanel();
}

void HealthPoint::OnTriggerEnter(Collider& other) {
  if (!MayOpen(other)) return;
  StationView();
  if (WindowManager* wm = Windows()) wm->ShowHealthPanel();
}

void HealthPoint::OnTriggerExit(Collider& other) {
  if (!IsPlayer(other)) return;
  if (WindowManager* wm = Windows()) wm->CloseHealthPanel();
}

void ArmoryPoint::OnTriggerEnter(Collider& other) {
  if (!MayOpen(other)) return;
  FollowCamera* cam = LevelCamera();
  if (Transform* view = camPos.Get(); cam && view) {
    Vector3 pos = view->position();
    // Only the height is replaced; x and z stay as authored.
    if (cam->isX) pos.y = kTallScreenCameraY;
    cam->GoToPos(view->eulerAngles(), {0, 0, -10}, pos);
  }
  if (WindowManager* wm = Windows()) wm->ShowArmoryPanel();
  StartCoroutine(SetPos());
}

// Takes the controls away first, then waits 0.1 seconds before placing and turning the player.
Coroutine ArmoryPoint::SetPos() {
  if (GameController::_instance) GameController::_instance->playerCanMove = false;
  co_await WaitForSeconds(0.1f);
  // Looked up after the wait, because the level or player may have been replaced during it.
  LevelController* lc = LevelController::_instance;
  PlayerController* player = lc ? lc->currentPlayer.Get() : nullptr;
  Transform* spot = playerPos.Get();
  if (!player || !spot) co_return;
  player->transform()->position(spot->position());
  player->SetDirection(spot->eulerAngles());
}

void RegisterStationPointTypes() {
  auto& reg = TypeRegistry::Instance();
  reg.Component<GunUpgradePoint>("GunUpgradePoint");
  reg.Component<HealthPoint>("HealthPoint");
  reg.Component<ArmoryPoint>("ArmoryPoint")
      .Field("camPos", &ArmoryPoint::camPos)
      .Field("playerPos", &ArmoryPoint::playerPos);
}
