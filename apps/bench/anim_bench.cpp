// Animator update per character: 100 humanoid rigs walking with a gun raised
// (locomotion from two parameters, an aim layer, an additive hit layer and a
// torso aim rig), as the village's zombies and the player run every frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/anim/AnimSystem.h"
#include "platform/anim/Animation.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "tests/platform/anim/humanoid_rig.h"

namespace {

using namespace mf;

void BM_AnimatorUpdate_PerCharacter(benchmark::State& state) {
  constexpr int kCharacters = 100;
  Log::SetEcho(false);
  Engine engine;
  std::vector<Animator*> animators;
  GameObject* target = engine.CreateGameObject("Target");
  target->transform()->position({3, 1, 5});
  for (int c = 0; c < kCharacters; ++c) {
    GameObject* model = engine.CreateGameObject("Model");
    model->transform()->position({static_cast<float>(c), 0, 0});
    Transform* spine = mf::test::BuildHumanoidBones(engine, model);
    auto* a = model->AddComponent<Animator>();
    a->layers = {{"Base", 1, "base"}, {"Hit", 0.5f, "additive"}, {"Rifle", 1, "aim"}};
    auto* rig = model->AddComponent<AimRig>();
    rig->bone = spine;
    rig->target = target->transform();
    rig->weight(1);
    animators.push_back(a);
  }
  AnimSystem& sys = engine.GetSystem<AnimSystem>();
  const float dt = 1.f / 60;
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    for (int c = 0; c < kCharacters; ++c) {  // as the touch movement sets them each frame
      float t = static_cast<float>(frame + c) * dt;
      animators[static_cast<size_t>(c)]->SetFloat("velocityY", std::sin(t));
      animators[static_cast<size_t>(c)]->SetFloat("velocityX", std::cos(t) * 0.5f);
    }
    if (frame % 30 == 0) animators[static_cast<size_t>(frame % kCharacters)]->Play("hit", 1, -1);
    sys.Tick(dt);
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
  state.counters["per_character"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kCharacters), benchmark::Counter::kIsRate |
                                                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimatorUpdate_PerCharacter)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
