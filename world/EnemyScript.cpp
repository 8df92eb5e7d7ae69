#include "world/EnemyScript.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "game/Saturate.h"
#include "levels/LevelScript.h"
#include "platform/anim/Animation.h"
#include "platform/core/Engine.h"
#include "platform/core/Instantiate.h"
#include "platform/core/ObjectMemory.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/render/Renderer.h"
#include "platform/core/Time.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/tween/Tweens.h"
#include "player/HealthScript.h"
#include "player/PlayerController.h"
#include "progress/GameMaster.h"
#include "services/VibrationManager.h"
#include "services/AudioManager.h"
#include "world/WorldLinks.h"

using namespace mf;

namespace {
constexpr float kCorpseSeconds = 3;  // a dead zombie and a thrown armour piece stay this long
constexpr float kHitReactSeconds = 0.4f;
constexpr float kKnockBack = 0.4f;  // metres per hit of a hard gun
constexpr float kChaseSlack = 0.5f;  // metres beyond the gun's range
constexpr float kStrikeDistance = 1;
constexpr float kStrikeSeconds = 1;
constexpr float kGuardReturnIdle = 10;
constexpr float kCalledIdle = 25;
const Color kDeadGrey{0.2f, 0.2f, 0.2f, 1};
const char* const kAttackStates[] = {"attack_00", "attack_01"};  // drawn with Random::Range(0, 2)

// A missing or disabled agent ignores the destination.
void Steer(NavMeshAgent* agent, const Vector3& to) {
  if (agent && agent->enabled()) agent->SetDestination(to);
}

void Vibrate(TapticModel model) {
  if (VibrationManager::_instance) VibrationManager::_instance->Vibrate(model);
}

// Corpses grey in copies of their materials. The copies are kept and handed to
// later corpses once no renderer draws them, so that deaths in steady play
// allocate nothing. A set serves one corpse at a time.
struct FadeCopy {
  std::shared_ptr<Material> source;  // held, so that no other material takes its address
  std::shared_ptr<Material> copy;
  bool used = false;                 // by the set's current corpse
};
struct FadeSet {
  Ref<EnemyScript> owner;
  std::vector<FadeCopy> copies;
};

// Never destroyed: renderers may still hold copies while statics go at exit.
std::vector<FadeSet>& FadeSets() {
  static auto* sets = new std::vector<FadeSet>;
  return *sets;
}

// Fading corpses at once that a level is ready for: a corpse lies for
// kCorpseSeconds, and a busy fight kills a zombie every second or so.
constexpr size_t kFadeSetsReady = 8;

// Corpses' copies come and go all through a fight: in object memory.
std::shared_ptr<Material> CopyOf(const Material& m) {
  return std::allocate_shared<Material>(ObjectAllocator<Material>{}, m);
}

// A copy of `r`'s shared material in `set`, unused, unless it has one. (A
// renderer with a material of its own is greyed in a copy made at its death.)
void ReadyCopy(FadeSet& set, Renderer* r) {
  if (!r) return;
  std::shared_ptr<Material> from = r->sharedMaterial();
  if (!from || &r->ActiveMaterial() != from.get()) return;
  if (std::any_of(set.copies.begin(), set.copies.end(), [&](auto& c) { return c.source == from; })) return;
  set.copies.push_back({from, CopyOf(*from), false});
}

int TakeFadeSet(EnemyScript* owner) {
  auto& sets = FadeSets();
  auto it = std::find_if(sets.begin(), sets.end(), [](const FadeSet& s) { return !s.owner; });
  if (it == sets.end()) it = sets.insert(sets.end(), FadeSet{});
  it->owner = owner;
  // Copies of materials nothing else holds any more would never be asked for again.
  std::erase_if(it->copies, [](const FadeCopy& c) { return c.source.use_count() == 1; });
  for (auto& c : it->copies) c.used = false;
  return int(it - sets.begin());
}

// A kept copy made to look as a fresh copy of its source would (a theme may
// have recoloured the source since): everything the shaders read.
void LookLike(Material& copy, const Material& source) {
  copy.shader = source.shader;
  copy.blend = source.blend;
  copy.doubleSided = source.doubleSided;
  copy.color(source.color());
  copy.mainTexture(source.mainTexture());
  copy.mainTextureOffset(source.mainTextureOffset());
  copy.mainTextureScale(source.mainTextureScale());
  copy.SetFloat("_Fillpercentage", source.fill());
}

// Sets ready for kFadeSetsReady corpses at once, with copies of the zombie's
// materials: made as the level loads, not in the fight where they die.
void ReadyFadeSets(const std::vector<Ref<MeshRenderer>>& rends, Renderer* rend) {
  auto& sets = FadeSets();
  if (sets.capacity() < 2 * kFadeSetsReady) sets.reserve(2 * kFadeSetsReady);
  while (sets.size() < kFadeSetsReady) sets.emplace_back().copies.reserve(8);
  for (auto& set : sets) {
    if (set.owner) continue;
    for (auto& r : rends) ReadyCopy(set, r.Get());
    ReadyCopy(set, rend);
  }
}

// The armour a dying zombie wears; room made as zombies are made.
std::vector<GameObject*>& WornScratch() {
  static thread_local std::vector<GameObject*> worn;
  return worn;
}

}  // namespace

// A fight goes past the level's count of objects (drops lying about up to
// their cap, corpses for a few seconds, guards coming back) by less than a
// quarter, so play takes that growth from this room, not from the heap.
Coroutine KeepRoomForPlay(Engine& engine) {
  constexpr size_t kPlayRoomPercent = 25;
  co_await NextFrame();
  co_await WaitForEndOfFrame();
  engine.KeepRoom(kPlayRoomPercent);
}

void EnemyScript::Awake() {
  if (WornScratch().capacity() < armors.size()) WornScratch().reserve(std::max<size_t>(8, 2 * armors.size()));
  // Outlined only while the character is near (the outline trigger switches it).
  if (outline) outline->enabled(false);
  // Seated on the navmesh only once the level around it exists (end of the first frame).
  if (agent) agent->enabled(false);
}

void EnemyScript::OnEnable() {
  if (!armors.empty()) {
    int goal = FuelGoal();
    float share = goal > 0 ? float(GameMaster::currentFuelAmount) / float(goal) : 0.0f;
    int x = int(std::floor(share * float(armors.size())));
    for (int i = 0; i < int(armors.size()) && i <= x; ++i)
      if (Random::value() > 0.4f && armors[size_t(i)]) armors[size_t(i)]->SetActive(true);
  }
  maxHealth = GameMaster::level == 1 ? maxHealth / 2 : SaturatingAdd(maxHealth, SaturatingMul(12, GameMaster::level));
  health = maxHealth;
  HealthSet(0);
  for (auto& rb : rigids)
    if (rb) rb->isKinematic(true);
  for (auto& c : cols)
    if (c) c->enabled(false);
}

void EnemyScript::Start() { StartCoroutine(StartEnum()); }

Coroutine EnemyScript::StartEnum() {
  co_await WaitForEndOfFrame();
  ReadyFadeSets(rends, rend.Get());
  if (agent && !IsDead()) agent->enabled(true);
  startPos = transform()->position();
}

void EnemyScript::Update() {
  if (IsDead()) {
    Darken();
  } else {
    if (tmpGetHitTimer > 0) {
      tmpGetHitTimer -= Time::deltaTime;
      if (tmpGetHitTimer <= 0 && healthBar) healthBar->gameObject()->SetActive(false);
    }
    Renderer* seen = rend.Get();
    if (!seen && !rends.empty()) seen = rends[0].Get();
    if (seen)
      if (Animator* a = anim.Get()) a->enabled(seen->isVisible());
  }
  EnemyAct();
}

void EnemyScript::Darken() {
  if (fadeSet_ < 0) {
    fadeSet_ = TakeFadeSet(this);
    FadeSet& set = FadeSets()[size_t(fadeSet_)];
    auto own = [&](Renderer* r) {
      if (!r) return;
      std::shared_ptr<Material> from = r->sharedMaterial();
      if (&r->ActiveMaterial() != from.get()) from = r->material();  // its own copy already
      auto it = std::find_if(set.copies.begin(), set.copies.end(), [&](auto& c) { return c.source == from; });
      if (it == set.copies.end()) {
        set.copies.push_back({from, CopyOf(*from), true});
        it = set.copies.end() - 1;
      } else if (!it->used) {
        if (it->copy.use_count() > 1) it->copy = CopyOf(*from);  // still drawn elsewhere
        else LookLike(*it->copy, *from);
        it->used = true;
      }
      r->material(it->copy);
    };
    for (auto& r : rends) own(r.Get());
    own(rend.Get());
  }
  const float k = math::Clamp01(4 * Time::deltaTime);
  for (auto& c : FadeSets()[size_t(fadeSet_)].copies)
    if (c.used) c.copy->color(Color::Lerp(c.copy->color(), kDeadGrey, k));
}

void EnemyScript::GoTo(const Vector3& _pos) { Steer(agent.Get(), _pos); }

// Each handle is resolved once: this runs for every zombie every frame.
void EnemyScript::EnemyAct() {
  NavMeshAgent* nav = agent.Get();
  Animator* a = anim.Get();
  if (nav && nav->speed() > 0) {
    float want = glm::length(nav->desiredVelocity()) / nav->speed();
    tmpSpeed = math::Smooth(tmpSpeed, want, 3 * Time::deltaTime);
  }
  if (a) a->SetFloat("speed", tmpSpeed);

  Transform* chased = player.Get();
  if (!chased || !PlayerCanMove()) {
    tmpPosTimer -= Time::deltaTime;
    if (tmpPosTimer > 0 || inRoad) return;
    tmpPosTimer = Random::Range(3.0f, 7.0f);
    float x = Random::Range(-1.0f, 1.0f);
    float z = Random::Range(-1.0f, 1.0f);
    Steer(nav, backToPos ? startPos : transform()->position() + Vector3{x, 0, z});
    return;
  }

  Vector3 target = chased->position();
  Steer(nav, target);
  const float reach = PlayerGunInfo().range + kChaseSlack;
  Vector3 here = transform()->position();
  if (backToPos && glm::distance(here, startPos) > reach) {
    player.Reset();
    Steer(nav, startPos);
    tmpPosTimer = kGuardReturnIdle;
    return;
  }
  float d = glm::distance(here, target);
  if (d > reach) {
    player.Reset();
    return;
  }
  if (d < kStrikeDistance) {
    Steer(nav, here);
    tmpHitTimer += Time::deltaTime;
    if (tmpHitTimer >= kStrikeSeconds) {
      tmpHitTimer = 0;
      const char* state = kAttackStates[Random::Range(0, 2)];
      if (a) a->Play(state);
      if (auto* pc = chased->GetComponent<PlayerController>()) pc->GetHit(SaturatingAdd(hitPower, GameMaster::level));
    }
  } else {
    // The first blow lands in the first frame within reach.
    tmpHitTimer = kStrikeSeconds;
  }
}

void EnemyScript::HitTimer(float v) {
  hitTimer = v;
  if (anim) anim->SetLayerWeight(1, v);
}

void EnemyScript::ThrowArmor(GameObject* _piece) {
  if (auto* rb = _piece->GetComponent<Rigidbody>()) {
    rb->isKinematic(false);
    rb->AddForce({Random::Range(-2.0f, 2.0f), Random::Range(0.0f, 2.0f), Random::Range(-2.0f, 2.0f)},
                 ForceMode::Impulse);
  }
  _piece->transform()->SetParent(nullptr, true);
  Destroy(_piece, kCorpseSeconds);
  std::erase(armors, Ref<GameObject>(_piece));
}

bool EnemyScript::GetHit(int _amount, const Vector3& _dir) {
  tmpGetHitTimer = 1;
  if (bloodParticle) bloodParticle->Play(true);
  AudioManager::Play("zombie_hit");

  Tweens::Kill(this);
  hitTimer = 1;
  if (anim) anim->Play("hit", 1, -1);
  Tweens::Float(
      this, [this] { return HitTimer(); }, [this](float v) { HitTimer(v); }, 0, kHitReactSeconds);

  if (agent && agent->enabled()) agent->velocity(agent->velocity() / 3.0f);

  if (!armors.empty() && Random::value() > 0.7f) {
    auto it = std::find_if(armors.begin(), armors.end(), [](const Ref<GameObject>& a) { return a && a->activeInHierarchy(); });
    if (it != armors.end()) ThrowArmor(it->Get());
  }

  if (health <= 0) return true;
  if (HealthSet(_amount)) {
    if (GameMaster::level > 1)
      if (LevelScript* level = CurrentLevel())
        if (PlayerController* p = CurrentPlayer()) level->CallEnemies(p->transform()->position());
    OnDead(_dir);
    return true;
  }
  if (PlayerGunInfo().isHardGun) transform()->position(transform()->position() + kKnockBack * _dir);
  return false;
}

bool EnemyScript::HealthSet(int _amount) {
  int raw = health - _amount;
  health = std::max(raw, 0);
  if (healthBar) {
    healthBar->gameObject()->SetActive(raw > 0 && health != maxHealth);
    healthBar->Set(float(health), float(maxHealth));
  }
  if (health > 0) return false;

  // Thrown off from a kept list (throwing one takes it out of `armors`).
  std::vector<GameObject*>& worn = WornScratch();
  worn.clear();
  for (auto& a : armors)
    if (a && a->activeInHierarchy()) worn.push_back(a.Get());
  for (GameObject* a : worn) ThrowArmor(a);
  worn.clear();
  if (LevelScript* level = CurrentLevel()) level->enemyDieCount += 1;
  GameMaster::currentKill += 1;
  if (shadow) shadow->SetActive(false);
  return true;
}

void EnemyScript::OnDead(const Vector3& _dir) {
  player.Reset();
  GoTo(transform()->position());
  if (auto* own = GetComponent<Collider>()) own->enabled(false);
  if (agent) agent->enabled(false);

  if (LevelScript* level = CurrentLevel()) level->GenerateCollectibles(transform()->position(), maxCollectibe);
  Vibrate(TapticModel::success);
  AudioManager::Play("zombie_die");

  if (rigids.empty()) {
    if (anim) anim->Play("death");
    Destroy(gameObject(), kCorpseSeconds);
  } else {
    Ragdolled(_dir, PlayerGunInfo().isHardGun, Random::Range(1.0f, 1.4f));
  }
  if (LevelScript* level = CurrentLevel()) level->RemoveEnemy(gameObject());
}

void EnemyScript::Ragdolled(const Vector3& _dir, bool _addForce, float _speed) {
  if (anim) anim->enabled(false);
  Destroy(gameObject(), kCorpseSeconds);
  // Stays where it fell when its road part or level moves on.
  transform()->SetParent(nullptr, true);

  const Vector3 force = _dir * 10.0f * _speed;
  bool burst = false;
  for (size_t i = 0; i < rigids.size(); ++i) {
    Rigidbody* rb = rigids[i].Get();
    if (!rb) continue;
    rb->isKinematic(false);
    if (!_addForce) continue;
    if (!burst) {
      float v = Random::value();
      if (i > 1 && v > 0.7f) {
        Transform* core = rigids[0] ? rigids[0]->transform() : transform();
        if (GameObject* fx = bloodExplode ? Instantiate(bloodExplode, core) : nullptr) {
          fx->transform()->position(core->position());
          fx->transform()->localScale(Vector3(0.1f));
        }
        rb->transform()->localScale(Vector3(0));
        burst = true;
        continue;
      }
    }
    rb->AddForce(force, ForceMode::Impulse);
  }
  for (auto& c : cols)
    if (c) c->enabled(true);
}

void EnemyScript::HitByCar(const Vector3& _dir, float _speed) {
  HealthSet(maxHealth);
  GoTo(transform()->position());
  if (auto* own = GetComponent<Collider>()) own->enabled(false);
  if (agent) agent->enabled(false);
  Ragdolled(_dir, true, _speed);
  Vibrate(TapticModel::heavy);
  AudioManager::Play("car_ram");
}

void EnemyScript::CallEnemyToPos(const Vector3& _pos) {
  tmpPosTimer = kCalledIdle;
  LevelScript* level = CurrentLevel();
  if (!level || level->CheckIfPositionInPlayField(_pos)) GoTo(_pos);
}

void EnemyScript::SetPlayer(Transform* _player) { player = _player; }

void RegisterEnemyScriptTypes() {
  TypeRegistry::Instance()
      .Component<EnemyScript>("EnemyScript")
      .Field("backToPos", &EnemyScript::backToPos)
      .Field("outline", &EnemyScript::outline)
      .Field("hitPos", &EnemyScript::hitPos)
      .Field("bloodParticle", &EnemyScript::bloodParticle)
      .Field("bloodExplode", &EnemyScript::bloodExplode)
      .Field("shadow", &EnemyScript::shadow)
      .Field("healthBar", &EnemyScript::healthBar)
      .Field("rend", &EnemyScript::rend)
      .Field("rends", &EnemyScript::rends)
      .Field("agent", &EnemyScript::agent)
      .Field("armors", &EnemyScript::armors)
      .Field("anim", &EnemyScript::anim)
      .Field("inRoad", &EnemyScript::inRoad)
      .Field("maxCollectibe", &EnemyScript::maxCollectibe)
      .Field("maxHealth", &EnemyScript::maxHealth)
      .Field("health", &EnemyScript::health)
      .Field("hitPower", &EnemyScript::hitPower)
      .Field("tmpPosTimer", &EnemyScript::tmpPosTimer)
      .Field("rigids", &EnemyScript::rigids)
      .Field("cols", &EnemyScript::cols);
}
