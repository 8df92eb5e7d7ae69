#include "world/Collectible.h"

#include <algorithm>

#include "game/Saturate.h"
#include "levels/LevelScript.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Physics.h"
#include "platform/tween/Tweens.h"
#include "player/ParticleManager.h"
#include "player/PlayerController.h"
#include "progress/AbbrevationUtility.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "services/AudioManager.h"
#include "world/WorldLinks.h"

using namespace mf;

namespace {
constexpr float kHopSeconds = 0.2f;  // one way; up and down again take twice this

void SetCollider(GameObject* go, bool on) {
  if (auto* c = go->GetComponent<Collider>()) c->enabled(on);
}
}  // namespace

void Collectible::Start() { StartCoroutine(ColliderEnum()); }

Coroutine Collectible::ColliderEnum() {
  SetCollider(gameObject(), false);
  co_await WaitForSeconds(kInertSeconds);
  SetCollider(gameObject(), true);
}

void Collectible::Hop(float height) {
  if (!insideTransform) return;
  Tweens::Kill(insideTransform.Get());
  insideTransform->localPosition({0, 0, 0});
  Tweens::LocalMove(insideTransform.Get(), {0, height, 0}, kHopSeconds)
      .Ease(Ease::InOutSine)
      .Loops(2, LoopType::PingPong);
}

void Collectible::JumpOut(const Vector3& _startPos) {
  Transform* t = transform();
  Tweens::Kill(t);
  t->localRotation(math::Euler(0, Random::Range(0.0f, 360.0f), 0));
  t->position(_startPos);
  float a = Random::Range(-1.0f, 1.0f);
  float b = Random::Range(-1.0f, 1.0f);
  Tweens::Move(t, _startPos + Vector3{a, 0, b}, 2 * kHopSeconds).Ease(Ease::InOutSine);
  Hop(1);
}

bool Collectible::Collect(Transform* _trans) {
  if (model == CollectiblesEnum::fuel && GameController::_instance) {
    PlayerController* p = CurrentPlayer();
    if (p && p->fuelCollectAmount >= GameController::_instance->GetPlayerMaxFuel(0)) {
      if (ParticleManager::_instance)
        ParticleManager::_instance->ShowFuelTextParticle("Full", transform()->position(), true);
      return false;
    }
  }
  Transform* t = transform();
  t->SetParent(_trans, true);
  SetCollider(gameObject(), false);
  Tweens::Kill(t);
  Tweens::LocalMove(t, {0, 0.5f, 0}, 2 * kHopSeconds).Ease(Ease::InOutSine);
  Tweens::Scale(t, 0.2f, 2 * kHopSeconds).Ease(Ease::InOutSine);
  Hop(2);
  Destroy(gameObject(), kCollectSeconds);
  return true;
}

void CollectibleDetector::Awake() { gameObject()->engine().KeepChildRoom(*transform(), kCarriedRoom); }

void CollectibleDetector::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag("collectible") || !PlayerCanMove()) return;
  auto* col = other.GetComponent<Collectible>();
  if (!col || !col->Collect(transform())) return;
  if (LevelScript* level = CurrentLevel()) level->AddCollectible(col);
}

void GrantCollectible(LevelScript& _level, Collectible& _col) {
  const Vector3 at = _col.transform()->position();
  AudioManager::Play("pickup", _col.model);
  if (_col.model == CollectiblesEnum::fuel) {
    int n = Random::Range(1, 11);
    if (PlayerController* p = CurrentPlayer()) p->AddFuel(n);
    if (ParticleManager::_instance)
      ParticleManager::_instance->ShowFuelTextParticle("+" + AbbrevationUtility::AbbreviateNumber(n), at, false);
  } else {
    // A record at the int32 limit must not wrap the coin's value negative.
    int n = Random::Range(SaturatingAdd(GameMaster::level, 5), SaturatingAdd(GameMaster::level, 16));
    if (GameController::_instance) GameController::_instance->AddMoney(n);
    if (ParticleManager::_instance)
      ParticleManager::_instance->ShowMoneyTextParticle("+" + AbbrevationUtility::AbbreviateNumber(n), at);
  }
  std::erase(_level.collectiblePool, Ref<GameObject>(_col.gameObject()));
}

void RegisterCollectibleTypes() {
  auto& r = TypeRegistry::Instance();
  r.Component<Collectible>("Collectible")
      .Field("model", &Collectible::model)
      .Field("insideTransform", &Collectible::insideTransform);
  r.Component<CollectibleDetector>("CollectibleDetector");
}
