// The renderer's CPU side for the budget scene (2 000 static objects, 60
// characters of 6 parts with their own material copies, shadows, a HUD):
// culling, batching by mesh x shader x texture, instance data and the
// interface overlay. Budgets: at most 60 draw calls (a count, any machine)
// and at most 1 ms to build the frame's draw lists.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/UiTypes.h"
#include "tests/platform/render/bench_scene.h"

namespace {

using namespace mf;

void Report(benchmark::State& state, RenderSystem& rs, const DrawList& list) {
  state.counters["drawCalls"] = list.DrawCalls();
  state.counters["instances"] = rs.Stats().instances;
  state.counters["visible"] = rs.Stats().visibleRenderers;
}

// The follow camera's view of the village: part of it is culled.
void BM_BuildDrawLists_BudgetScene(benchmark::State& state) {
  Log::SetEcho(false);
  RegisterUiTypes();
  Screen::width = 1080;
  Screen::height = 1920;
  Engine engine;
  bench::BuildBenchScene(engine);
  auto& rs = engine.GetSystem<RenderSystem>();
  DrawList list;
  rs.BuildFrame(list);  // first-use costs (mesh building, glyphs) out of the loop
  for (auto _ : state) {
    rs.BuildFrame(list);
    benchmark::DoNotOptimize(list.passes.data());
  }
  Report(state, rs, list);
}
BENCHMARK(BM_BuildDrawLists_BudgetScene)->Unit(benchmark::kMicrosecond);

// The same with everything in view and the 60 characters walking (their
// transforms change every frame).
void BM_BuildDrawLists_AllVisibleCharactersMoving(benchmark::State& state) {
  Log::SetEcho(false);
  RegisterUiTypes();
  Screen::width = 1080;
  Screen::height = 1920;
  Engine engine;
  bench::BenchScene scene = bench::BuildBenchScene(engine);
  scene.camera->transform()->position({0, 200, -5});
  scene.camera->transform()->LookAt(Vector3{0, 0, 0});
  auto& rs = engine.GetSystem<RenderSystem>();
  DrawList list;
  rs.BuildFrame(list);
  float t = 0;
  for (auto _ : state) {
    t += 1.f / 60;
    for (size_t i = 0; i < scene.characters.size(); ++i) {
      Vector3 p = scene.characters[i]->localPosition();
      scene.characters[i]->localPosition({p.x, 0, p.z + 0.01f * std::sin(t + float(i))});
    }
    rs.BuildFrame(list);
    benchmark::DoNotOptimize(list.passes.data());
  }
  Report(state, rs, list);
}
BENCHMARK(BM_BuildDrawLists_AllVisibleCharactersMoving)->Unit(benchmark::kMicrosecond);

// The renderer's frame in a headless run of the budget scene: particles and
// isVisible, no draw lists (compare with BM_BuildDrawLists_BudgetScene).
void BM_NullRendererFrame_BudgetScene(benchmark::State& state) {
  Log::SetEcho(false);
  RegisterUiTypes();
  Screen::width = 1080;
  Screen::height = 1920;
  Engine engine;
  bench::BuildBenchScene(engine);
  auto& rs = engine.GetSystem<RenderSystem>();
  rs.EndFrame();
  for (auto _ : state) rs.EndFrame();
  state.counters["visible"] = rs.Stats().visibleRenderers;
}
BENCHMARK(BM_NullRendererFrame_BudgetScene)->Unit(benchmark::kMicrosecond);

}  // namespace
