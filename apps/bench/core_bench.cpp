// Engine core costs: instantiation, the Update pass, destroy.
#include <benchmark/benchmark.h>

#include "platform/core/Engine.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"

using namespace mf;

namespace {

class Spinner : public Behaviour {
 public:
  float speed = 1;
  float angle = 0;
  void Update() override { angle += speed * 0.016f; }
};

class Marker : public Behaviour {
 public:
  int value = 0;
  Ref<Transform> target;
};

void Register() {
  auto& r = TypeRegistry::Instance();
  r.Component<Spinner>("BenchSpinner").Field("speed", &Spinner::speed);
  r.Component<Marker>("BenchMarker").Field("value", &Marker::value).Field("target", &Marker::target);
}

// A 20-object template: a root with 4 limbs of 4 bones, each with a behaviour.
Template TwentyObjects() {
  Template t;
  t.name = "bench20";
  t.root.name = "Root";
  ComponentDesc spin{TypeRegistry::Instance().Find("BenchSpinner"), {{"speed", 2.0}}, ""};
  ComponentDesc mark{TypeRegistry::Instance().Find("BenchMarker"), {{"value", 3}, {"target", "@Limb0"}}, ""};
  t.root.components = {spin, mark};
  for (int l = 0; l < 4; ++l) {
    TemplateNode limb;
    limb.name = "Limb" + std::to_string(l);
    limb.components = {spin};
    TemplateNode* cur = &limb;
    for (int b = 0; b < 3; ++b) {
      TemplateNode bone;
      bone.name = "Bone" + std::to_string(b);
      bone.position = {0, 0.3f, 0};
      bone.components = {mark};
      bone.components[0].fields["target"] = nullptr;
      cur->children.push_back(bone);
      cur = &cur->children.back();
    }
    t.root.children.push_back(limb);
  }
  // 1 + 4 limbs + 12 bones = 17; three props make 20.
  for (int p = 0; p < 3; ++p) {
    TemplateNode prop;
    prop.name = "Prop" + std::to_string(p);
    t.root.children.push_back(prop);
  }
  return t;
}

void BM_InstantiateDestroy20(benchmark::State& state) {
  Register();
  Engine engine;
  Template t = TwentyObjects();
  for (auto _ : state) {
    GameObject* go = Instantiate(t);
    benchmark::DoNotOptimize(go);
    engine.Destroy(go);
    engine.FlushDestroyed();
  }
  state.counters["objects"] = 20;
}
BENCHMARK(BM_InstantiateDestroy20);

// Instantiate alone: the destroys of each batch run with the clock stopped.
void BM_Instantiate20(benchmark::State& state) {
  Register();
  Engine engine;
  Template t = TwentyObjects();
  std::vector<GameObject*> made;
  made.reserve(64);
  for (auto _ : state) {
    made.push_back(Instantiate(t));
    if (made.size() == 64) {
      state.PauseTiming();
      for (auto* go : made) engine.DestroyImmediate(go);
      made.clear();
      state.ResumeTiming();
    }
  }
  for (auto* go : made) engine.DestroyImmediate(go);
}
BENCHMARK(BM_Instantiate20);

void BM_UpdatePass10k(benchmark::State& state) {
  Engine engine;
  const int n = 10000;
  for (int i = 0; i < n; ++i) engine.CreateGameObject("s")->AddComponent<Spinner>();
  engine.Step(0.001f);  // Start everything
  for (auto _ : state) engine.Step(0.001f);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_behaviour"] =
      benchmark::Counter(double(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdatePass10k)->Unit(benchmark::kMicrosecond);

}  // namespace
