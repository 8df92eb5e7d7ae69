// A fixed step with 300 moving kinematic colliders and 20 triggers, through our
// layer and through a bare Bullet world with the same shapes and motion, timed
// side by side in one run. The main time is the layer's; counters give both
// and their ratio.
//
// What is timed: for the layer, the fixed step (reading the moved transforms,
// the Bullet step, pair tracking and the trigger callbacks); for the bare world,
// placing the objects, the step and reading the overlaps from the manifolds.
// Moving the 300 transforms is game work that happens with or without physics
// and is left out of the layer's time.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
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
constexpr int kTriggers = 20;

// Where mover i is at step n: small circles spread over a 60 x 80 field.
Vector3 MoverAt(int i, int n) {
  float a = 0.05f * static_cast<float>(n) + static_cast<float>(i);
  float cx = static_cast<float>(i % 20) * 3.f - 30.f, cz = static_cast<float>(i / 20) * 5.f - 40.f;
  return {cx + std::cos(a), 0.5f, cz + std::sin(a)};
}
Vector3 TriggerAt(int i) { return {static_cast<float>(i % 5) * 12.f - 24.f, 0.5f, static_cast<float>(i / 5) * 20.f - 30.f}; }

struct Counter : Behaviour {
  int* hits = nullptr;
  void OnTriggerEnter(Collider&) override { ++*hits; }
  void OnTriggerStay(Collider&) override { ++*hits; }
  void OnTriggerExit(Collider&) override { ++*hits; }
};

struct LayerScene {
  Engine engine;
  std::vector<Transform*> movers;
  int hits = 0;
  int step = 0;
  LayerScene() {
    Log::SetEcho(false);
    for (int i = 0; i < kMovers; ++i) {
      GameObject* go = engine.CreateGameObject("Mover");
      go->transform()->position(MoverAt(i, 0));
      if (i % 3 == 0) go->AddComponent<BoxCollider>()->size = {0.8f, 1, 0.8f};
      else if (i % 3 == 1) go->AddComponent<SphereCollider>()->radius(0.4f);
      else go->AddComponent<CapsuleCollider>()->radius = 0.3f;
      movers.push_back(go->transform());
    }
    for (int i = 0; i < kTriggers; ++i) {
      GameObject* go = engine.CreateGameObject("Trigger");
      go->transform()->position(TriggerAt(i));
      auto* s = go->AddComponent<SphereCollider>();
      s->isTrigger = true;
      s->radius(3);
      go->AddComponent<Counter>()->hits = &hits;
    }
  }
  void Move() {
    ++step;
    for (int i = 0; i < kMovers; ++i) movers[static_cast<size_t>(i)]->position(MoverAt(i, step));
  }
  void Step() { engine.GetSystem<PhysicsWorld>().FixedStep(); }
};

struct BareScene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  int hits = 0;
  int step = 0;
  BareScene() {
    world.setGravity(btVector3(0, -9.81f, 0));
    auto add = [&](btCollisionShape* shape, const Vector3& p, bool trigger) {
      shapes.emplace_back(shape);
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(shape);
      o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                           (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
      o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
      o->setActivationState(DISABLE_DEACTIVATION);  // so that trigger pairs are processed
      o->setUserIndex(trigger ? 1 : 0);
      world.addCollisionObject(o.get(), trigger ? 4 : 1, trigger ? 7 : 6);
      objects.push_back(std::move(o));
    };
    for (int i = 0; i < kMovers; ++i) {
      Vector3 p = MoverAt(i, 0);
      if (i % 3 == 0) add(new btBoxShape(btVector3(0.4f, 0.5f, 0.4f)), p, false);
      else if (i % 3 == 1) add(new btSphereShape(0.4f), p, false);
      else add(new btCapsuleShape(0.3f, 1.4f), p, false);
    }
    for (int i = 0; i < kTriggers; ++i) add(new btSphereShape(3), TriggerAt(i), true);
  }
  void Step() {
    ++step;
    for (int i = 0; i < kMovers; ++i) {
      Vector3 p = MoverAt(i, step);
      objects[static_cast<size_t>(i)]->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    }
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

void BM_PhysicsFixedStep_300Kinematic_20Triggers(benchmark::State& state) {
  LayerScene layer;
  BareScene bare;
  for (int i = 0; i < 50; ++i) {  // warm up: pairs formed, caches filled
    layer.Move();
    layer.Step();
    bare.Step();
  }
  bench::SideBySide timing;
  for (auto _ : state) {
    layer.Move();
    timing.Iteration(state, [&] { layer.Step(); }, [&] { bare.Step(); });
  }
  timing.Report(state);
  state.counters["events_per_step"] = static_cast<double>(layer.hits) / static_cast<double>(layer.step);
}
BENCHMARK(BM_PhysicsFixedStep_300Kinematic_20Triggers)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
