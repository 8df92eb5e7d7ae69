// Tween advancement: 1 000 live tweens, each on its own object, advanced once
// a frame. Budget: 100 ns per tween per frame ("per_tween"). And the cost of
// starting one.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/tween/TweenSystem.h"
#include "platform/tween/Tweens.h"

namespace {

using namespace mf;

constexpr int kTweens = 1000;

benchmark::Counter PerTween(int count) {
  return benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The common case: local moves that never end.
void BM_TweenLocalMove(benchmark::State& state) {
  Engine engine;
  for (int i = 0; i < kTweens; ++i) {
    GameObject* go = engine.CreateGameObject("t" + std::to_string(i));
    Tweens::LocalMove(go->transform(), {1, 2, 3}, 1.5f).Ease(Ease::InOutSine).Loops(-1, LoopType::PingPong);
  }
  engine.Step(1 / 60.f);  // every tween has started
  TweenSystem& tweens = engine.GetSystem<TweenSystem>();
  for (auto _ : state) tweens.AfterUpdate();
  state.counters["per_tween"] = PerTween(kTweens);
}
BENCHMARK(BM_TweenLocalMove);

// Every kind in turn, world moves under a parent, accessors and paths included.
void BM_TweenMixedKinds(benchmark::State& state) {
  Engine engine;
  GameObject* root = engine.CreateGameObject("root");
  root->transform()->position({5, 0, 0});
  float sink = 0;
  for (int i = 0; i < kTweens; ++i) {
    GameObject* go = engine.CreateGameObject("t" + std::to_string(i), root->transform());
    Transform* t = go->transform();
    Tween tween;
    switch (i % 8) {
      case 0: tween = Tweens::Move(t, {1, 2, 3}, 1.5f); break;
      case 1: tween = Tweens::LocalMove(t, {1, 2, 3}, 1.5f); break;
      case 2: tween = Tweens::LocalRotate(t, math::Euler(0, 90, 0), 1.5f); break;
      case 3: tween = Tweens::LocalEuler(t, {40, 0, 0}, 1.5f); break;
      case 4: tween = Tweens::Scale(t, 2, 1.5f); break;
      case 5: tween = Tweens::PunchScale(t, {0.5f, 0.5f, 0.5f}, 1.5f); break;
      case 6: tween = Tweens::Path(t, {Vector3(0), Vector3(1, 2, 0), Vector3(2, 0, 0)}, 1.5f); break;
      default: tween = Tweens::Float(t, [&sink] { return sink; }, [&sink](float v) { sink = v; }, 1, 1.5f); break;
    }
    tween.Ease(Ease::OutBack).Loops(-1, LoopType::PingPong);
  }
  engine.Step(1 / 60.f);
  TweenSystem& tweens = engine.GetSystem<TweenSystem>();
  for (auto _ : state) tweens.AfterUpdate();
  benchmark::DoNotOptimize(sink);
  state.counters["per_tween"] = PerTween(kTweens);
}
BENCHMARK(BM_TweenMixedKinds);

// Starting tweens as a hit does, on 100 zombies: a float tween through two
// one-pointer lambdas, which the next hit kills (by its handle here, so the
// figure is the start's); then a pass sweeps them.
void BM_TweenStartHitReaction(benchmark::State& state) {
  constexpr int kTargets = 100;
  Engine engine;
  std::vector<Transform*> targets;
  for (int i = 0; i < kTargets; ++i) targets.push_back(engine.CreateGameObject("z" + std::to_string(i))->transform());
  std::vector<Tween> started(kTargets);
  float sink = 0;
  TweenSystem& tweens = engine.GetSystem<TweenSystem>();
  for (auto _ : state) {
    for (int i = 0; i < kTargets; ++i) {
      Transform* t = targets[size_t(i)];
      started[size_t(i)] = Tweens::Float(
          t, [t] { return t->localScale().x; }, [&sink](float v) { sink += v; }, 0, 0.3f);
    }
    for (const Tween& tween : started) tween.Kill();
    tweens.AfterUpdate();
  }
  benchmark::DoNotOptimize(sink);
  state.counters["per_tween"] = PerTween(kTargets);
}
BENCHMARK(BM_TweenStartHitReaction);

// A whole engine frame with the tweens in it, for scale.
void BM_TweenFrame(benchmark::State& state) {
  Engine engine;
  for (int i = 0; i < kTweens; ++i) {
    GameObject* go = engine.CreateGameObject("t" + std::to_string(i));
    Tweens::LocalMove(go->transform(), {1, 2, 3}, 1.5f).Loops(-1, LoopType::PingPong);
  }
  for (auto _ : state) engine.Step(1 / 60.f);
  state.counters["per_tween"] = PerTween(kTweens);
}
BENCHMARK(BM_TweenFrame);

}  // namespace
