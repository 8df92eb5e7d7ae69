/*
 * Runs the player character each frame and reacts to calls from outside: the reach sphere reports
 * zombies, hits lower health, pickups fill the tank. Update fires at the current target, which the
 * first zombie reported takes and which passes to the nearest one left when a zombie is removed.
 * The aim weight follows the target: it eases to 1 when one is set and to 0 when none remains, and
 * both steps act on the first gun's animation layer. Death and jumps share one pattern: movement
 * and the navigation agent go off, the character is moved, then both come back on. Tank changes
 * are copied to GameMaster, from which Start reads them back.
 */
#include "player/PlayerController.h"

#include <algorithm>
#include <string>

#include "levels/LevelController.h"
#include "levels/LevelScript.h"
#include "platform/app/WorldDump.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Graphic.h"
#include "player/GunScript.h"
#include "player/HealthScript.h"
#include "player/ParticleManager.h"
#include "player/PlayerTouchMovement.h"
#include "player/ZombieDetector.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "services/AnalyticsManager.h"
#include "ui/WindowManager.h"
#include "world/EnemyScript.h"

using namespace mf;

namespace {

constexpr float kAimTweenSeconds = 0.15f;
constexpr float kTiny = 0.00001f;
const Vector3 kTankFullGuide{4, 0, -4};

// Both singletons are looked up on each call and may be null, so the helpers below fall back to a
// maximum of 100 and to no power-up.
GameController* Gc() { return GameController::_instance; }
LevelController* Lc() { return LevelController::_instance; }
bool OnFireRate() { return Lc() && Lc()->onFireRate; }
bool OnMiniGun() { return Lc() && Lc()->onMiniGun; }
int MaxHealth() { return Gc() ? Gc()->GetMaxHealth(0) : 100; }
int MaxFuel() { return Gc() ? Gc()->GetPlayerMaxFuel(0) : 100; }
void SetPlayerCanMove(bool v) {
  if (Gc()) Gc()->playerCanMove = v;
}

}  // namespace

// --- lifecycle -----------------------------------------------------------------------

void PlayerController::Start() {
  // Zombies crowding in during a fight take nothing from the heap.
  if (enemies.capacity() < kExpectedCrowd) enemies.reserve(kExpectedCrowd);
  health = static_cast<float>(MaxHealth());
  SetHealth();
  SetGun(0);
  fuelCollectAmount = GameMaster::backPackFuelAmount;
  SetFeulTank();
  if (touchMgmt) touchMgmt->movementFinger = 0;
}

void PlayerController::Update() {
  const float dt = Time::deltaTime;
  // Written again every frame, so while the minigun is on it wins over a lower weight set
  // elsewhere, such as the 0 from RemoveCurrentEnemy.
  if (OnMiniGun()) WeightSetter(1);

  if (Transform* g = guide.Get(); g && g->gameObject()->activeSelf()) {
    g->LookAt(guidePos);
    // LookAt also tilts the arrow up or down; only its heading is kept, and the fixed roll of 90
    // degrees is put back after each turn.
    g->localEulerAngles({0, g->localEulerAngles().y, 90});
    if (glm::distance(g->position(), guidePos) < 1) g->gameObject()->SetActive(false);
  }

  if (currentEnemy && (!Gc() || Gc()->playerCanMove)) Shoot();

  // The exact comparison works because the min below ends on the maximum itself. A frame gives
  // back one point at most, however long it was, so with steps of 0.05 s the rate is no more than
  // 20 points a second: from 40 to 100 takes at least 3 s, after the 3 s without a hit.
  if (health != static_cast<float>(MaxHealth())) {
    startRefillTimer += dt;
    if (startRefillTimer >= kRefillDelay) {
      refillTimer += dt;
      if (refillTimer >= kRefillStep) {
        refillTimer = 0;
        health = std::min(health + 1, static_cast<float>(MaxHealth()));
        SetHealth();
      }
    }
  }

  if (fullNoticeLeft_ > 0) {
    fullNoticeLeft_ -= dt;
    if (fullNoticeLeft_ <= 0 && fullTxt) fullTxt->SetActive(false);
  }
}

// The guns in hand share one timer; each shot comes from one of them at random.
void PlayerController::Shoot() {
  if (currentGun.empty()) return;
  int i = Random::Range(0, static_cast<int>(currentGun.size()));
  // Advances only while there is a target, a gun in hand and leave to move, so it stands still
  // between fights. The gun is drawn anew each frame, and the one drawn in the frame when the time
  // is up fires.
  fireRateTimer += Time::deltaTime;
  GunScript* gun = currentGun[static_cast<size_t>(i)].Get();
  if (!gun || fireRateTimer < gun->GetFireRate()) return;
  fireRateTimer = 0;
  // A separate handle keeps hold of the zombie that was shot at, so the removal below concerns
  // that one even if the target changes during the hit.
  Ref<EnemyScript> enemy = currentEnemy;
  Vector3 at = enemy->transform()->position();
  int layer = gun->Shoot(at + Vector3(0, 1, 0));
  if (touchMgmt && touchMgmt->anim) touchMgmt->anim->Play("shoot", layer);
  int power = gun->GetGunPower();
  Vector3 dir = at - transform()->position();
  float len = glm::length(dir);
  // Standing on the zombie's very position gives a zero direction instead of a division by zero.
  dir = len <= kTiny ? Vector3(0) : dir / len;
  if (enemy && enemy->GetHit(power, dir)) RemoveEnemy(enemy.Get());
}

// --- aim weight ------------------------------------------------------------------------

void PlayerController::WeightSetter(float value) {
  // The value is kept even with no gun in hand; the layer is then left alone.
  weight = value;
  GunScript* gun = currentGun.empty() ? nullptr : currentGun[0].Get();
  if (gun && touchMgmt && touchMgmt->anim) touchMgmt->anim->SetLayerWeight(gun->GetWeight(), value);
}

// At most one weight tween runs per player: the old one is killed first, and the new one starts
// from the weight reached so far, so a change of mind halfway does not jump. The player itself is
// the key, which is how SetGun can stop it too.
void PlayerController::TweenWeight(float to) {
  Tweens::Kill(this);
  Tweens::Float(this, [this] { return WeightSetter(); }, [this](float w) { WeightSetter(w); }, to, kAimTweenSeconds);
}

// --- targets ---------------------------------------------------------------------------

Transform* PlayerController::RootOf(EnemyScript* e) const { return e ? e->transform() : nullptr; }

// Entries are compared as pointers: each handle is resolved once per scan.
void PlayerController::AddEnemy(EnemyScript* _enemy) {
  if (!_enemy) return;
  for (auto& e : enemies)
    if (e.Get() == _enemy) return;
  enemies.emplace_back(_enemy);
}

// Does nothing while a target is held, so zombies arriving later only join the list. The aim point
// is the zombie's hitPos if it has one, else its root.
void PlayerController::SetCurrentEnemy(EnemyScript* _enemy) {
  if (currentEnemy || !_enemy) return;
  currentEnemy = _enemy;
  if (touchMgmt) touchMgmt->target = _enemy->hitPos ? _enemy->hitPos : Ref<Transform>(RootOf(_enemy));
  TweenWeight(1);
}

// Called when a zombie dies, and by the reach sphere. Survivors are moved forward in place,
// keeping their order: removing B from A, B, C copies C to slot 1 and cuts the list to 2. If the
// zombie was in the list, the target is chosen anew, even when it was not the target itself.
void PlayerController::RemoveEnemy(EnemyScript* _enemy) {
  if (!_enemy) return;
  // One pass: drop it (and zombies removed from the scene without leaving the
  // sphere) and keep the nearest of the rest; ties go to the earlier entry.
  const Vector3 me = transform()->position();
  EnemyScript* best = nullptr;
  float bestDistance = 0;
  bool found = false;
  size_t kept = 0;
  for (size_t i = 0; i < enemies.size(); ++i) {
    EnemyScript* e = enemies[i].Get();
    if (e == _enemy) found = true;
    if (!e || e == _enemy) continue;
    if (kept != i) enemies[kept] = enemies[i];
    ++kept;
    Vector3 d = e->transform()->position() - me;
    // Squared distances order the zombies just as true ones do and spare a root for each.
    float d2 = glm::dot(d, d);
    if (!best || d2 < bestDistance) {
      best = e;
      bestDistance = d2;
    }
  }
  enemies.resize(kept);
  if (!found) return;  // not one of ours: the target stays
  if (!best) {
    RemoveCurrentEnemy();
    return;
  }
  if (touchMgmt) touchMgmt->target = RootOf(best);
  currentEnemy = best;
}

void PlayerController::RemoveCurrentEnemy() {
  currentEnemy.Reset();
  if (touchMgmt) touchMgmt->target.Reset();
  TweenWeight(0);
}

// --- guns --------------------------------------------------------------------------------

void PlayerController::SetGun(int _holderNum) {
  // The old gun's layer must drop to 0 before the list is cleared, since WeightSetter finds the
  // layer through the first gun. The tween is killed before that, or it would raise the weight
  // again.
  if (!currentGun.empty()) {
    Tweens::Kill(this);
    WeightSetter(0);
    for (auto& g : currentGun)
      if (g) Destroy(g->gameObject());
    currentGun.clear();
  }
  TemplateRef gun = Gc() ? Gc()->GetCurrentGun() : TemplateRef{};
  if (gun) {
    // Holders are filled from index 0 up, one or two by the gun's kind; _holderNum plays no part
    // in this and is only stored at the end.
    int count = GameController::InfoOfTemplate(gun).isDoubleGun ? 2 : 1;
    for (int i = 0; i < count; ++i) {
      Transform* holder = static_cast<size_t>(i) < gunHolder.size() ? gunHolder[static_cast<size_t>(i)].Get() : nullptr;
      if (!holder) {
        Log::ErrorF("PlayerController '", gameObject()->name, "': no gun holder ", i, "; '", gun.name, "' is not held");
        continue;
      }
      GameObject* copy = Instantiate(gun, holder);
      if (!copy) continue;  // the content error is logged
      copy->transform()->localPosition(Vector3(0));
      copy->transform()->localRotation(Quaternion(1, 0, 0, 0));
      // Size and fireBall are set here, at equip time, so a power-up that starts or ends shows on
      // them at the next SetGun.
      copy->transform()->localScale(Vector3(OnFireRate() ? 1.5f : 1.f));
      if (ParticleSystem* fire = fireBall.Get()) {
        if (OnMiniGun()) fire->Play(true);
        else fire->Stop(true, false);
      }
      if (auto* script = copy->GetComponent<GunScript>()) currentGun.emplace_back(script);
      else Log::ErrorF("gun template '", gun.name, "' has no GunScript on its root");
    }
  }
  if (OnMiniGun()) {
    Tweens::Kill(this);
    WeightSetter(1);
  } else if (currentEnemy) {
    // The weight was set to 0 with the old gun, so a fight in progress has to raise it again for
    // the new one.
    TweenWeight(1);
  }
  currentHolderNumber = _holderNum;
  if (!currentGun.empty() && currentGun[0] && zDetector)
    if (SphereCollider* sphere = zDetector->Sphere()) sphere->radius(currentGun[0]->infos.range);
}

void PlayerController::SetGun() { SetGun(currentHolderNumber); }

// --- health ----------------------------------------------------------------------------------

void PlayerController::SetHealth() {
  HealthScript* bar = healthBar.Get();
  if (!bar) return;
  const float max = static_cast<float>(MaxHealth());
  bar->Set(health, max);
  bar->gameObject()->SetActive(health != max);
}

void PlayerController::GetHit(int _amount) {
  // Restarts the wait for regeneration even when the hit is then turned into a miss.
  startRefillTimer = 0;
  // Low on health most hits miss: the player gets a chance to run.
  if (health <= 20 && Random::value() >= 0.3f) _amount = 0;
  health -= static_cast<float>(_amount);
  if (health <= 0) {
    health = 0;
    OnDie();
  }
  SetHealth();
}

void PlayerController::OnDie() {
  if (AnalyticsManager::_Instance) AnalyticsManager::_Instance->Log_Event_All("Player_Die");
  if (WindowManager::_instance) WindowManager::_instance->ShowFailedPanel();
  // Health is refilled at once, not on the return to base, so the SetHealth calls here and in
  // GetHit hide the bar.
  health = static_cast<float>(MaxHealth());
  AddFuel(0);
  SetHealth();
  SetPlayerCanMove(false);
  WeightSetter(0);
  if (touchMgmt && touchMgmt->anim) touchMgmt->anim->Play("die", 0);
  Invoke([this] { BackToBase(); }, kBackToBaseDelay);
  if (NavMeshAgent* agent = Agent()) agent->enabled(false);
  if (Lc()) Lc()->OnPlayerDie();
}

void PlayerController::BackToBase() {
  // The level switch comes first because diePosition is read from the level current after it. The
  // character is placed while the agent is still off, and the agent starts at the new spot.
  if (Lc()) Lc()->GoToLevel(true);
  SetPlayerCanMove(true);
  if (Lc() && Lc()->currentLevel && Lc()->currentLevel->diePosition)
    transform()->position(Lc()->currentLevel->diePosition->position());
  if (NavMeshAgent* agent = Agent()) agent->enabled(true);
  if (ParticleManager::_instance) ParticleManager::_instance->PlayHealthParticle(transform()->position());
}

// --- fuel tank -----------------------------------------------------------------------------------

void PlayerController::SetFeulTank() {
  const int max = MaxFuel();
  float ratio = max > 0 ? static_cast<float>(fuelCollectAmount) / static_cast<float>(max) : 1.f;
  // Rounded down, so a segment lights only when fully earned: 45 of 100 with 10 segments gives 4.5
  // and lights 4, in green. At the maximum all are lit in red; a maximum of 0 counts as full.
  int lit = static_cast<int>(std::floor(ratio * static_cast<float>(fuelTankObjs.size())));
  Color colour = ratio >= 1 ? Color{1, 0, 0, 1} : Color{0, 1, 0, 1};
  for (size_t i = 0; i < fuelTankObjs.size(); ++i) {
    SpriteRenderer* segment = fuelTankObjs[i].Get();
    if (!segment) continue;
    segment->gameObject()->SetActive(static_cast<int>(i) < lit);
    segment->color(colour);
  }
  if (WindowManager::_instance && WindowManager::_instance->fuelTxt)
    WindowManager::_instance->fuelTxt->text(std::to_string(fuelCollectAmount) + " / " + std::to_string(max));
}

bool PlayerController::AddFuel(int _amount) {
  // Room is judged by LevelController's current player, or by this one if none is set. What does
  // not fit is dropped: 95 plus 10 with a maximum of 100 leaves 100, returns true and turns on the
  // guide arrow.
  PlayerController* current = Lc() && Lc()->currentPlayer ? Lc()->currentPlayer.Get() : this;
  const int max = MaxFuel();
  if (current->fuelCollectAmount < max) {
    fuelCollectAmount += _amount;
    if (fuelCollectAmount >= max) {
      fuelCollectAmount = max;
      Guide(kTankFullGuide);
    }
    SetFeulTank();
    GameMaster::backPackFuelAmount = fuelCollectAmount;
    return true;
  }
  if (fullTxt) {
    fullTxt->SetActive(true);
    // Each refused pickup starts the full display time again; Update counts it down and hides the
    // notice.
    fullNoticeLeft_ = kFullNoticeSeconds;
  }
  return false;
}

bool PlayerController::SpendFuel(int _amount) {
  // The arrow goes away on any attempt to spend, even one that fails. Spending is all or nothing:
  // 30 asked of 20 returns false and leaves 20.
  if (guide) guide->gameObject()->SetActive(false);
  if (fuelCollectAmount < _amount) {
    SetFeulTank();
    return false;
  }
  fuelCollectAmount -= _amount;
  SetFeulTank();
  GameMaster::backPackFuelAmount = fuelCollectAmount;
  return true;
}

void PlayerController::Guide(const Vector3& _pos) {
  // Not in a cave: the level's own object is inactive there.
  if (Lc() && Lc()->currentLevel && !Lc()->currentLevel->gameObject()->activeInHierarchy()) return;
  if (guide) guide->gameObject()->SetActive(true);
  guidePos = _pos;
}

// --- jumps and facing ------------------------------------------------------------------------------

void PlayerController::JumpTo(Transform* _endPos, float _jumpHeight) {
  // Checked before StopWorking, since only the end of the path calls StartWorking; leaving later
  // would keep the character frozen.
  if (!_endPos) return;
  StopWorking();
  SetDirection(_endPos);
  Vector3 a = transform()->position();
  Vector3 b = _endPos->position();
  // The middle point is lifted above the midpoint of the two ends: from (0, 0, 0) to (4, 0, 0)
  // with height 2 it is (2, 2, 0). Control returns after 0.25 s of delay, 0.45 s of flight and
  // 0.04 s more, about 0.74 s.
  Vector3 control = (a + b) * 0.5f + Vector3(0, _jumpHeight, 0);
  if (touchMgmt && touchMgmt->anim) touchMgmt->anim->Play("jump", 0);
  Tweens::Path(transform(), {a, control, b}, 0.45f).Delay(0.25f).Ease(Ease::Linear).OnComplete([this] {
    Invoke([this] { StartWorking(); }, 0.04f);
  });
}

void PlayerController::SetDirection(Transform* _target) {
  Transform* facing = touchMgmt ? touchMgmt->tmpBody.Get() : nullptr;
  if (!facing || !_target) return;
  facing->LookAt(_target->position());
  Vector3 e = facing->eulerAngles();
  // Pitch is dropped so that the body stays upright when the target is higher or lower.
  facing->eulerAngles({0, e.y, e.z});
}

void PlayerController::SetDirection(const Vector3& _eulerAngles) {
  if (Transform* facing = touchMgmt ? touchMgmt->tmpBody.Get() : nullptr) facing->eulerAngles(_eulerAngles);
}

NavMeshAgent* PlayerController::Agent() const { return gameObject()->GetComponent<NavMeshAgent>(); }

void PlayerController::StopWorking() {
  if (shadow) shadow->SetActive(false);
  // Clearing keeps the room reserved in Start. The list is empty after a jump and fills again
  // through AddEnemy.
  enemies.clear();
  if (zDetector) zDetector->gameObject()->SetActive(false);
  SetPlayerCanMove(false);
  if (NavMeshAgent* agent = Agent()) agent->enabled(false);
  RemoveCurrentEnemy();
}

void PlayerController::StartWorking() {
  if (shadow) shadow->SetActive(true);
  SetPlayerCanMove(true);
  if (NavMeshAgent* agent = Agent()) agent->enabled(true);
  if (zDetector) zDetector->gameObject()->SetActive(true);
}

void RegisterPlayerControllerTypes() {
  TypeRegistry::Instance()
      .Component<PlayerController>("PlayerController")
      .Field("touchMgmt", &PlayerController::touchMgmt)
      .Field("gunHolder", &PlayerController::gunHolder)
      .Field("healthBar", &PlayerController::healthBar)
      .Field("fuelTankObjs", &PlayerController::fuelTankObjs)
      .Field("guide", &PlayerController::guide)
      .Field("zDetector", &PlayerController::zDetector)
      .Field("shadow", &PlayerController::shadow)
      .Field("fullTxt", &PlayerController::fullTxt)
      .Field("fireBall", &PlayerController::fireBall);
}

void RegisterCharacterDumpFields() {
  // Guards against adding the same dump fields twice when called again.
  static bool done = false;
  if (done) return;
  done = true;
  AddWorldDumpFields<PlayerController>([](const PlayerController& p, nlohmann::json& e) {
    e["health"] = p.health;
    e["fuel"] = p.fuelCollectAmount;
    e["enemiesInReach"] = p.enemies.size();
  });
  AddWorldDumpFields<EnemyScript>([](const EnemyScript& z, nlohmann::json& e) {
    e["health"] = z.health;
    e["maxHealth"] = z.maxHealth;
  });
}
