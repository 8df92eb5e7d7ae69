/*
 * Runs stations that open through waiting or an advert, and keeps reward buttons matched to advert
 * availability. OnTriggerStay counts two timers down while the player is inside, one for calling
 * enemies and one for opening; the latter ends in the virtual OnGetReward, which RVObjectToggle
 * extends. RVButton lists its Button with AdvertisementManager while enabled and removes it when
 * disabled.
 */
#include "ui/RVObjectClass.h"

#include <algorithm>

#include "levels/LevelController.h"
#include "levels/LevelScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/MethodRegistry.h"
#include "player/PlayerController.h"
#include "services/AdvertisementManager.h"

using namespace mf;

void RVObjectClass::Start() {
  openTimer = startOpenTimer;
  // With the default 30 seconds, the first enemy call comes after 15 seconds inside and the
  // opening after 30.
  callTimer = startOpenTimer * 0.5f;
  Fill(0);
  // A station authored as done never offers its advert.
  if (isDone) HideAdButton();
}

void RVObjectClass::HideAdButton() {
  if (GameObject* b = adButton.Get()) b->SetActive(false);
}

void RVObjectClass::Fill(float v) {
  if (MeshRenderer* r = mat.Get()) r->material()->SetFloat("_Fillpercentage", v);
}

void RVObjectClass::OnTriggerStay(Collider& other) {
  if (isDone || !other.gameObject()->CompareTag("Player")) return;
  // The timers move only here and nothing resets them when the player leaves, so separate visits
  // add up.
  callTimer -= Time::deltaTime;
  openTimer -= Time::deltaTime;
  if (callTimer <= 0) {
    // Restarts from the full interval; time past zero is dropped, not carried over.
    callTimer = kCallEvery;
    LevelController* lc = LevelController::_instance;
    if (LevelScript* level = lc ? lc->currentLevel.Get() : nullptr) level->CallEnemies(transform()->position());
  }
  // The test avoids dividing by zero. With a start of 30 and 12 seconds left, the fill is (30 -
  // 12) / 30 = 0.6. A start time of 0 opens the station on the first contact.
  if (startOpenTimer > 0) Fill((startOpenTimer - openTimer) / startOpenTimer);
  if (openTimer <= 0) OnGetReward();
}

void RVObjectClass::Update() {
  GameObject* holder = timerHolder.Get();
  LevelController* lc = LevelController::_instance;
  PlayerController* player = lc ? lc->currentPlayer.Get() : nullptr;
  if (!holder || !player) return;
  float d = glm::distance(transform()->position(), player->transform()->position());
  // Full size within 9 units of the player, nothing from 10 units on, and linear between: at 9.6
  // units the scale is 0.4.
  float s = std::clamp(10 - d, 0.f, 1.f);
  holder->transform()->localScale({s, s, 1});
}

void RVObjectClass::OnTapReward() {
  if (AdvertisementManager::_Instance) AdvertisementManager::_Instance->ShowReward(this);
  else Log::Warning("RVObjectClass: no AdvertisementManager; the reward advert cannot be shown");
}

void RVObjectClass::OnGetReward() {
  if (GameObject* holder = timerHolder.Get()) holder->SetActive(false);
  HideAdButton();
}

void RVObjectToggle::OnGetReward() {
  // The base step hides the timer holder and the advert button; without it they would stay visible
  // on an unlocked station.
  RVObjectClass::OnGetReward();
  if (GameObject* g = lockObj.Get()) g->SetActive(false);
  if (GameObject* g = unlockObj.Get()) g->SetActive(true);
}

void RVButton::OnEnable() {
  AdvertisementManager* am = AdvertisementManager::_Instance;
  Button* b = GetComponent<Button>();
  if (!b) {
    Log::WarningF("RVButton on ", gameObject()->name, ": no Button beside it");
    return;
  }
  if (!am) {
    // Without a manager no advert can be shown, so the button is turned off.
    b->interactable(false);
    return;
  }
  am->buttons.push_back(b);
  // Sets the state at once from the manager's present readiness, so the button does not keep an
  // old state from its last showing.
  b->interactable(am->isRVReady);
}

void RVButton::OnDisable() {
  AdvertisementManager* am = AdvertisementManager::_Instance;
  Button* b = GetComponent<Button>();
  if (!am || !b) return;
  // Also drops entries whose Button no longer exists, so dead references do not pile up in the
  // shared list.
  std::erase_if(am->buttons, [b](const Ref<Button>& r) { return r.Get() == b || !r; });
}

void RVButton::RVShow(const std::string& _mod) {
  if (AdvertisementManager::_Instance) AdvertisementManager::_Instance->ShowReward(_mod);
}

void RegisterRewardStationTypes() {
  TypeRegistry::Instance()
      .Component<RVObjectClass>("RVObjectClass")
      .Field("objName", &RVObjectClass::objName)
      .Field("isDone", &RVObjectClass::isDone)
      .Field("mat", &RVObjectClass::mat)
      .Field("timerHolder", &RVObjectClass::timerHolder)
      .Field("adButton", &RVObjectClass::adButton)
      .Field("startOpenTimer", &RVObjectClass::startOpenTimer);
  TypeRegistry::Instance()
      .Component<RVObjectToggle>("RVObjectToggle")
      .Base<RVObjectClass>()
      .Field("lockObj", &RVObjectToggle::lockObj)
      .Field("unlockObj", &RVObjectToggle::unlockObj);
  TypeRegistry::Instance().Component<RVButton>("RVButton");
  MethodRegistry::Register<RVObjectClass>("OnTapReward", &RVObjectClass::OnTapReward);
  MethodRegistry::Register<RVButton>("RVShow", &RVButton::RVShow);
}
