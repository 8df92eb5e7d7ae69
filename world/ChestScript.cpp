#include "world/ChestScript.h"

#include <algorithm>
#include <cstdio>

#include "levels/LevelController.h"
#include "levels/LevelScript.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Physics.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/tween/Tweens.h"
#include "progress/GameMaster.h"
#include "world/Collectible.h"

using namespace mf;

namespace {
LevelScript* CurrentLevel() {
  LevelController* lc = LevelController::_instance;
  return lc ? lc->currentLevel.Get() : nullptr;
}
}  // namespace

std::string TimedOpening::CountdownText(float seconds, const char* suffix) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", seconds);
  std::string s = buf;
  size_t dot = s.find('.');
  return s.substr(0, dot) + "<size=60%>." + s.substr(dot + 1) + suffix;
}

void TimedOpening::SetText(const char* suffix) {
  if (TextMesh* t = timerTxt.Get()) t->text(CountdownText(openTimer, suffix));
}

void TimedOpening::Start() {
  const auto& open = *GameMaster::openPos;
  if (std::find(open.begin(), open.end(), crateNumber) != open.end()) OpenChest(false);
  openTimer = startOpenTimer;
  callTimer = startOpenTimer * 0.5f;
  if (MeshRenderer* r = mat.Get()) r->material()->SetFloat("_Fillpercentage", 0);
}

void TimedOpening::OnTriggerEnter(Collider& other) {
  if (isOpen || !other.gameObject()->CompareTag("Player")) return;
  if (GameObject* h = timerHolder.Get()) h->SetActive(true);
  SetText(" s");
}

void TimedOpening::OnTriggerStay(Collider& other) {
  if (isOpen || !other.gameObject()->CompareTag("Player")) return;
  callTimer -= Time::deltaTime;
  openTimer -= Time::deltaTime;
  if (callTimer <= 0) {
    callTimer = kCallEvery;
    if (LevelScript* level = CurrentLevel()) level->CallEnemies(transform()->position());
  }
  if (MeshRenderer* r = mat.Get(); r && startOpenTimer > 0)
    r->material()->SetFloat("_Fillpercentage", (startOpenTimer - openTimer) / startOpenTimer);
  if (openTimer <= 0) {
    OpenChest(true);
    return;
  }
  SetText("s");
}

void TimedOpening::OpenChest(bool _withReward) {
  auto& open = *GameMaster::openPos;
  if (std::find(open.begin(), open.end(), crateNumber) == open.end()) open.push_back(crateNumber);
  isOpen = true;
  OnOpen(_withReward);
  if (GameObject* h = timerHolder.Get()) h->SetActive(false);
  if (GameObject* h = circleHolder.Get()) h->SetActive(false);
}

void TimedOpening::Spill() {
  if (collectibles.empty()) {
    Log::WarningF(gameObject()->name, ": no collectible templates; the opening spills nothing");
    return;
  }
  const int count = static_cast<int>(collectibles.size());
  for (int i = 0; i < kSpill; ++i) {
    int pick = Random::value() > 0.2f || count < 2 ? 0 : Random::Range(1, count);
    GameObject* go = Instantiate(collectibles[pick], transform());
    if (!go) continue;
    if (auto* c = go->GetComponent<Collectible>()) c->JumpOut(transform()->position());
    else Log::WarningF(gameObject()->name, ": collectible template ", pick, " has no Collectible");
  }
}

void ChestScript::OnOpen(bool _withReward) {
  if (_withReward) Spill();
  if (Transform* lid = door.Get()) {
    Tweens::Kill(lid);
    Tweens::LocalEuler(lid, {-45, 0, 0}, 0.5f).Ease(Ease::OutElastic);
  }
}

void RegisterChestTypes() {
  auto chest = TypeRegistry::Instance().Component<ChestScript>("ChestScript");
  TimedOpeningFields(chest).Field("door", &ChestScript::door);
}
