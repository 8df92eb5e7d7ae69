// The physics layer against a bare Bullet world with the same shapes and
// motion, timed side by side in one run (apps/bench/side_by_side.h), and the
// cost of trigger bookkeeping when colliders come and go.
//
// Each side does the same work inside its clock: the layer moves its
// transforms and steps (reading the moved transforms, the Bullet step, pair
// tracking and the callbacks); the bare world places its objects, steps and
// reads the overlaps from the manifolds. Rays: the layer's Physics::Raycast
// against btCollisionWorld::rayTest with its default callback.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "apps/bench/side_by_side.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

using namespace mf;

constexpr int kMovers = 300;

// Where mover i is at step n: small circles spread over a 60 x 80 field.
Vector3 MoverAt(int i, int n) {
  float a = 0.05f * static_cast<float>(n) + static_cast<float>(i);
  float cx = static_cast<float>(i % 20) * 3.f - 30.f, cz = static_cast<float>(i / 20) * 5.f - 40.f;
  return {cx + std::cos(a), 0.5f, cz + std::sin(a)};
}
// Triggers drift slowly over wider circles, as zombies carrying them would.
Vector3 TriggerAt(int i, int n) {
  float a = 0.01f * static_cast<float>(n) + static_cast<float>(i);
  float cx = static_cast<float>(i % 10) * 6.f - 27.f, cz = static_cast<float>(i / 10) * 12.f - 36.f;
  return {cx + 3 * std::cos(a), 0.5f, cz + 3 * std::sin(a)};
}

// Most trigger behaviours react to Enter and Exit only; every third one also
// to Stay (a fuel pile, a crate).
struct Detector : Behaviour {
  int* hits = nullptr;
  void OnTriggerEnter(Collider&) override { ++*hits; }
  void OnTriggerExit(Collider&) override { ++*hits; }
};
struct StayCounter : Detector {
  void OnTriggerStay(Collider&) override { ++*hits; }
};

struct LayerScene {
  Engine engine;
  std::vector<Transform*> movers, triggers;
  int hits = 0;
  int step = 0;
  // Box triggers: the fuel piles' volumes that zombies stand in.
  explicit LayerScene(int triggerCount, bool boxTriggers = false) {
    Log::SetEcho(false);
    for (int i = 0; i < kMovers; ++i) {
      GameObject* go = engine.CreateGameObject("Mover");
      go->transform()->position(MoverAt(i, 0));
      if (i % 3 == 0) go->AddComponent<BoxCollider>()->size = {0.8f, 1, 0.8f};
      else if (i % 3 == 1) go->AddComponent<SphereCollider>()->radius(0.4f);
      else go->AddComponent<CapsuleCollider>()->radius = 0.3f;
      movers.push_back(go->transform());
    }
    for (int i = 0; i < triggerCount; ++i) {
      GameObject* go = engine.CreateGameObject("Trigger");
      go->transform()->position(TriggerAt(i, 0));
      if (boxTriggers) {
        auto* b = go->AddComponent<BoxCollider>();
        b->isTrigger = true;
        b->size = {4, 2, 4};
      } else {
        auto* s = go->AddComponent<SphereCollider>();
        s->isTrigger = true;
        s->radius(2);
      }
      if (i % 3 == 0) go->AddComponent<StayCounter>()->hits = &hits;
      else go->AddComponent<Detector>()->hits = &hits;
      triggers.push_back(go->transform());
    }
  }
  void Move() {
    ++step;
    for (size_t i = 0; i < movers.size(); ++i) movers[i]->position(MoverAt(static_cast<int>(i), step));
    for (size_t i = 0; i < triggers.size(); ++i) triggers[i]->position(TriggerAt(static_cast<int>(i), step));
  }
  PhysicsWorld& world() { return engine.GetSystem<PhysicsWorld>(); }
  void Step() {
    Move();
    world().FixedStep();
  }
};

struct BareScene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  int triggers = 0;
  int hits = 0;
  int step = 0;
  explicit BareScene(int triggerCount, bool boxTriggers = false) : triggers(triggerCount) {
    world.setGravity(btVector3(0, -9.81f, 0));
    for (int i = 0; i < kMovers; ++i) {
      Vector3 p = MoverAt(i, 0);
      if (i % 3 == 0) Add(new btBoxShape(btVector3(0.4f, 0.5f, 0.4f)), p, false);
      else if (i % 3 == 1) Add(new btSphereShape(0.4f), p, false);
      else Add(new btCapsuleShape(0.3f, 1.4f), p, false);
    }
    for (int i = 0; i < triggerCount; ++i) {
      btCollisionShape* shape = boxTriggers ? static_cast<btCollisionShape*>(new btBoxShape(btVector3(2, 1, 2)))
                                            : new btSphereShape(2);
      Add(shape, TriggerAt(i, 0), true);
    }
  }
  btCollisionObject* Add(btCollisionShape* shape, const Vector3& p, bool trigger) {
    shapes.emplace_back(shape);
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape);
    o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    o->setActivationState(DISABLE_DEACTIVATION);  // so that trigger pairs are processed
    o->setUserIndex(trigger ? 1 : 0);
    world.addCollisionObject(o.get(), trigger ? 4 : 1, trigger ? 7 : 6);
    objects.push_back(std::move(o));
    return objects.back().get();
  }
  void Place(size_t i, const Vector3& p) {
    objects[i]->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
  }
  void Step() {
    ++step;
    for (int i = 0; i < kMovers; ++i) Place(static_cast<size_t>(i), MoverAt(i, step));
    for (int i = 0; i < triggers; ++i) Place(static_cast<size_t>(kMovers + i), TriggerAt(i, step));
    world.stepSimulation(0.02f, 0);
    // Read the overlaps as a game would need them.
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      if (m->getBody0()->getUserIndex() != 1 && m->getBody1()->getUserIndex() != 1) continue;
      for (int k = 0; k < m->getNumContacts(); ++k)
        if (m->getContactPoint(k).getDistance() < 0) {
          ++hits;
          break;
        }
    }
  }
};

void FixedStep(benchmark::State& state, int triggers, bool boxTriggers = false) {
  LayerScene layer(triggers, boxTriggers);
  BareScene bare(triggers, boxTriggers);
  for (int i = 0; i < 50; ++i) {  // warm up: pairs formed, caches filled
    layer.Step();
    bare.Step();
  }
  bench::SideBySide timing;
  for (auto _ : state) timing.Iteration(state, [&] { layer.Step(); }, [&] { bare.Step(); });
  timing.Report(state);
  state.counters["pairs"] = static_cast<double>(layer.world().PairCount());
  state.counters["events_per_step"] = static_cast<double>(layer.hits) / static_cast<double>(layer.step);
}

void BM_PhysicsFixedStep_300Kinematic_20Triggers(benchmark::State& state) { FixedStep(state, 20); }
void BM_PhysicsFixedStep_300Kinematic_60Triggers(benchmark::State& state) { FixedStep(state, 60); }
// Spheres, capsules and boxes in box triggers: the layer's closed forms
// against Bullet's GJK for the first two.
void BM_PhysicsFixedStep_300Kinematic_60BoxTriggers(benchmark::State& state) { FixedStep(state, 60, true); }
BENCHMARK(BM_PhysicsFixedStep_300Kinematic_20Triggers)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PhysicsFixedStep_300Kinematic_60Triggers)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PhysicsFixedStep_300Kinematic_60BoxTriggers)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// --- ray casts ------------------------------------------------------------------

// A 320-collider world: the ground, 299 movers and 20 triggers. The bare
// world leaves triggers out of its rays by group, as ours does by default.
// Game code casts its rays from inside a frame: the rays run in an Update.
struct RayWorlds {
  struct Runner : Behaviour {
    std::function<void()> job;
    void Update() override { job(); }
  };
  LayerScene layer{20};
  BareScene bare{20};
  Runner* runner = nullptr;
  RayWorlds() {
    GameObject* g = layer.engine.CreateGameObject("Ground");
    g->transform()->position({0, -0.5f, 0});
    g->AddComponent<BoxCollider>()->size = {100, 1, 100};
    bare.Add(new btBoxShape(btVector3(50, 0.5f, 50)), {0, -0.5f, 0}, false);
    // One mover fewer on both sides.
    layer.movers.back()->gameObject()->SetActive(false);
    layer.movers.pop_back();
    bare.world.removeCollisionObject(bare.objects[kMovers - 1].get());
    layer.Step();
    bare.Step();
    bare.world.updateAabbs();
    runner = layer.engine.CreateGameObject("Runner")->AddComponent<Runner>();
    runner->job = [] {};
  }
  // One frame with `job` in its Update.
  void Frame(std::function<void()> job) {
    runner->job = std::move(job);
    layer.engine.Step(1.f / 60);  // a fixed step in five frames of six
  }
  bool Bare(const btVector3& from, const btVector3& to) {
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_collisionFilterGroup = -1;
    cb.m_collisionFilterMask = 1 | 2;
    bare.world.rayTest(from, to, cb);
    return cb.hasHit();
  }
};

// Down onto the field (what the power-up placement does) and across it at
// chest height (a gun's hitscan).
std::vector<std::pair<Vector3, Vector3>> Rays(int count) {
  std::vector<std::pair<Vector3, Vector3>> out;
  for (int i = 0; i < count; ++i) {
    float x = static_cast<float>((i * 37) % 60) - 30.f + 0.3f, z = static_cast<float>((i * 53) % 80) - 40.f + 0.7f;
    if (i % 2 == 0) out.push_back({{x, 5, z}, {0, -1, 0}});
    else out.push_back({{x, 1, z}, glm::normalize(Vector3(std::sin(float(i)), 0, std::cos(float(i))))});
  }
  return out;
}

// Eight rays of a frame (gunfire, line of sight); the time is for the eight.
// The frame's first ray compares every collider's authored values once.
void BM_PhysicsRaycast_320Colliders_8PerFrame(benchmark::State& state) {
  RayWorlds w;
  const auto rays = Rays(64);
  const float range = 30;
  size_t next = 0;
  int hitsLayer = 0, hitsBare = 0;
  bench::SideBySide timing;
  for (auto _ : state) {
    size_t first = next;
    next = (next + 8) % rays.size();
    w.Frame([&] {
      timing.Iteration(
          state,
          [&] {
            for (size_t i = first; i < first + 8; ++i) hitsLayer += Physics::Raycast(rays[i].first, rays[i].second, range);
          },
          [&] {
            for (size_t i = first; i < first + 8; ++i) {
              const auto& [o, d] = rays[i];
              btVector3 from(o.x, o.y, o.z);
              hitsBare += w.Bare(from, from + btVector3(d.x, d.y, d.z) * range);
            }
          });
    });
  }
  timing.Report(state);
  state.counters["hits_layer"] = static_cast<double>(hitsLayer) / static_cast<double>(timing.iterations() * 8);
  state.counters["hits_bare"] = static_cast<double>(hitsBare) / static_cast<double>(timing.iterations() * 8);
}
BENCHMARK(BM_PhysicsRaycast_320Colliders_8PerFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// A frame's 100 downward rays after everything moved: the layer syncs the
// moved colliders on the first ray, the bare world places its objects and
// updates their bounds. The positions are computed outside both clocks.
void BM_PhysicsRaycast_100Down_AfterMove(benchmark::State& state) {
  RayWorlds w;
  std::vector<std::pair<Vector3, Vector3>> rays;
  for (int i = 0; i < 100; ++i)
    rays.push_back({{static_cast<float>((i * 37) % 56) - 28.f, 5, static_cast<float>((i * 53) % 76) - 38.f}, {0, -1, 0}});
  const size_t movers = w.layer.movers.size();
  std::vector<Vector3> next(movers);
  int hits = 0;
  bench::SideBySide timing;
  for (auto _ : state) {
    ++w.layer.step;
    for (size_t m = 0; m < movers; ++m) next[m] = MoverAt(static_cast<int>(m), w.layer.step);
    w.Frame([&] {
      for (size_t m = 0; m < movers; ++m) w.layer.movers[m]->position(next[m]);
      timing.Iteration(
          state,
          [&] {
            RaycastHit hit;
            for (auto& [o, d] : rays) hits += Physics::Raycast(o, d, hit, 10);
          },
          [&] {
            for (size_t m = 0; m < movers; ++m) {
              w.bare.Place(m, next[m]);
              w.bare.world.updateSingleAabb(w.bare.objects[m].get());
            }
            for (auto& [o, d] : rays) {
              btVector3 from(o.x, o.y, o.z);
              hits += w.Bare(from, from + btVector3(0, -10, 0));
            }
          });
    });
  }
  timing.Report(state);
}
BENCHMARK(BM_PhysicsRaycast_100Down_AfterMove)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// --- trigger churn ----------------------------------------------------------------

// N zombies on a grid 1.8 m apart around a player; each carries a solid
// capsule, a trigger sphere that reaches its neighbours (so the pairs per
// zombie stay the same whatever N is) and a behaviour. Timed: what a busy
// frame does to them (four triggers switched off and on, a component added
// and destroyed, a zombie destroyed and another made), not the step. The bare
// world removes and adds the same Bullet objects; both sides pay Bullet's
// removal, which visits every overlapping pair.
Vector3 ZombieAt(int i) {
  return {static_cast<float>(i % 16) * 1.8f - 13.5f, 1, static_cast<float>(i / 16 % 16) * 1.8f - 6.f};
}

struct Crowd {
  Engine engine;
  int hits = 0;
  std::vector<GameObject*> zombies;
  int made = 0;
  explicit Crowd(int n) {
    Log::SetEcho(false);
    GameObject* player = engine.CreateGameObject("Player");
    auto* reach = player->AddComponent<SphereCollider>();
    reach->isTrigger = true;
    reach->radius(6);
    player->AddComponent<Detector>()->hits = &hits;
    for (int i = 0; i < 300; ++i) {  // the level around them
      GameObject* go = engine.CreateGameObject("Wall");
      go->transform()->position(MoverAt(i, 0) + Vector3(0, 0, 100));
      go->AddComponent<BoxCollider>();
    }
    for (int i = 0; i < n; ++i) zombies.push_back(Zombie());
    Step();
  }
  GameObject* Zombie() {
    GameObject* z = engine.CreateGameObject("Zombie");
    z->transform()->position(ZombieAt(made++));
    z->AddComponent<CapsuleCollider>();
    auto* s = z->AddComponent<SphereCollider>();
    s->isTrigger = true;
    s->radius(1.5f);
    z->AddComponent<Detector>()->hits = &hits;
    return z;
  }
  void Churn(size_t k) {
    for (size_t j = 0; j < 4; ++j) {
      auto* c = zombies[(k + j * 7) % zombies.size()]->GetComponent<SphereCollider>();
      c->enabled(false);
      c->enabled(true);
    }
    GameObject*& z = zombies[k % zombies.size()];
    engine.Destroy(z->AddComponent<Detector>());
    engine.FlushDestroyed();
    engine.Destroy(z);
    engine.FlushDestroyed();
    z = Zombie();
  }
  void Step() { engine.GetSystem<PhysicsWorld>().FixedStep(); }
};

struct BareCrowd : BareScene {
  struct Zombie {
    btCollisionObject* body;
    btCollisionObject* trigger;
  };
  std::vector<Zombie> zombies;
  int made = 0;
  explicit BareCrowd(int n) : BareScene(0) {
    for (auto& o : objects) world.removeCollisionObject(o.get());  // the movers: unused here
    Add(new btSphereShape(6), {0, 0, 0}, true);
    for (int i = 0; i < 300; ++i) Add(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)), MoverAt(i, 0) + Vector3(0, 0, 100), false);
    for (int i = 0; i < n; ++i) zombies.push_back(Make());
    world.performDiscreteCollisionDetection();
  }
  Zombie Make() {
    Vector3 p = ZombieAt(made++);
    return {Add(new btCapsuleShape(0.5f, 1), p, false), Add(new btSphereShape(1.5f), p, true)};
  }
  void Churn(size_t k) {
    for (size_t j = 0; j < 4; ++j) {
      btCollisionObject* t = zombies[(k + j * 7) % zombies.size()].trigger;
      world.removeCollisionObject(t);
      world.addCollisionObject(t, 4, 7);
    }
    Zombie& z = zombies[k % zombies.size()];
    world.removeCollisionObject(z.body);
    world.removeCollisionObject(z.trigger);
    z = Make();  // the old objects stay allocated: the bare side does no bookkeeping
  }
};

void BM_PhysicsTriggerChurn(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Crowd layer(n);
  BareCrowd bare(n);
  size_t k = 0;
  bench::SideBySide timing;
  for (auto _ : state) {
    timing.Iteration(state, [&] { layer.Churn(k); }, [&] { bare.Churn(k); });
    layer.Step();  // hands out the Exits; pairs form again
    bare.world.performDiscreteCollisionDetection();
    ++k;
  }
  timing.Report(state);
  state.counters["pairs"] = static_cast<double>(layer.engine.GetSystem<PhysicsWorld>().PairCount());
}
BENCHMARK(BM_PhysicsTriggerChurn)->Arg(60)->Arg(240)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
