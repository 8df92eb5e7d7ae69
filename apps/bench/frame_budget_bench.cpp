// A rendered village frame at 1080x2340 against the budget that leaves a phone
// nine times slower than this machine at 60 fps: simulation (Engine::Step)
// <= 0.5 ms, render submission (building the draw lists and issuing them to
// GL) <= 1.5 ms, at most 60 draw calls and no heap allocation per frame.
//
// The scene is the game at level 3 with the finger on the joystick and the
// character shooting at zombies that keep coming: they are too tough to die
// and the character is healed every frame, so the fight is steady.
#include <DetourAlloc.h>
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <vector>

#include "game/GameTypes.h"
#include "levels/LevelController.h"
#include "platform/app/OffscreenGraphics.h"
#include "platform/app/Registration.h"
#include "platform/content/ContentDatabase.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSystem.h"
#include "player/PlayerController.h"
#include "progress/GameMaster.h"
#include "world/EnemyScript.h"

// Heap allocations, counted only while a frame of this benchmark runs. The
// replacement costs the other benchmarks of this binary one relaxed load.
// MF_ALLOC_TRACE=1 prints the call stack of each counted allocation (to stderr;
// `c++filt` makes it readable), to find where they come from.
namespace {
// The game thread's allocations are the frame's; the save writer's thread is
// counted apart (it allocates when a save is due, not per frame).
std::atomic<bool> gCountAllocs{false};
std::atomic<uint64_t> gAllocs{0}, gOtherThreadAllocs{0};
thread_local bool gIsFrameThread = false;
const bool gTraceAllocs = std::getenv("MF_ALLOC_TRACE") != nullptr;
thread_local bool gInTrace = false;

void TraceAlloc(std::size_t n) {
  if (gInTrace) return;
  gInTrace = true;
  void* frames[24];
  const int depth = ::backtrace(frames, 24);
  std::fprintf(stderr, "alloc %zu bytes:\n", n);
  ::backtrace_symbols_fd(frames + 1, depth - 1, 2);
  gInTrace = false;
}

void Count(std::size_t n) {
  if (!gCountAllocs.load(std::memory_order_relaxed)) return;
  if (!gIsFrameThread) {
    gOtherThreadAllocs.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  gAllocs.fetch_add(1, std::memory_order_relaxed);
  if (gTraceAllocs) TraceAlloc(n);
}

void* CountedAlloc(std::size_t n) {
  Count(n);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

// Detour takes its memory through its own hook, past operator new: counted the
// same way. (Bullet's hook belongs to the physics world, which takes its
// memory from the engine's size classes; their refills come through operator
// new and are counted here.)
void* DetourAlloc(size_t n, dtAllocHint) {
  Count(n);
  return std::malloc(n ? n : 1);
}
void LibraryFree(void* p) { std::free(p); }
const bool gLibraryHooks = [] {
  dtAllocSetCustom(DetourAlloc, LibraryFree);
  return true;
}();
}  // namespace

void* operator new(std::size_t n) { return CountedAlloc(n); }
void* operator new[](std::size_t n) { return CountedAlloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return CountedAlloc(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace mf;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1080, kHeight = 2340;
constexpr float kFrame = 1.f / 60;
constexpr int kZombies = 6;
constexpr double kSimBudgetMs = 0.5, kRenderBudgetMs = 1.5, kDrawCallBudget = 60, kAllocBudget = 0;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

struct Village {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<OffscreenGraphics> gfx;
  PlayerController* player = nullptr;
  std::vector<EnemyScript*> zombies;
  fs::path data;
};

// The content outlives every engine built from it.
const ContentDatabase* Content() {
  static ContentLoadResult content = [] {
    RegisterPlatformTypes();
    RegisterGameTypes();
    return ContentDatabase::LoadAll();
  }();
  return content ? content.database.get() : nullptr;
}

bool OpenVillage(Village& v, benchmark::State& state) {
  const ContentDatabase* content = Content();
  if (!content) {
    state.SkipWithError("the game's content does not load");
    return false;
  }
  v.data = fs::temp_directory_path() / ("mf_frame_budget_" + std::to_string(::getpid()));
  fs::remove_all(v.data);
  fs::create_directories(v.data);
  Application::persistentDataPath = v.data.string();
  GameMaster::ResetRecord();
  GameMaster::level = 3;
  *GameMaster::inHandGuns = {0, 1, -1};  // no new-gun notice over the fight

  v.engine = std::make_unique<Engine>(EngineConfig{.seed = 5});
  v.gfx = OffscreenGraphics::Create(*v.engine, kWidth, kHeight);
  if (!v.gfx) {
    state.SkipWithError("no offscreen GL context (SDL_VIDEODRIVER=offscreen)");
    return false;
  }
  if (!v.engine->GetSystem<SceneManager>().LoadScene("game")) {
    state.SkipWithError("the game scene does not load");
    return false;
  }
  for (int i = 0; i < 150; ++i) v.engine->Step(kFrame);  // the fade-in
  v.player = LevelController::_instance ? LevelController::_instance->currentPlayer.Get() : nullptr;
  if (!v.player) {
    state.SkipWithError("no player in the village");
    return false;
  }

  TemplateRef walker;
  walker.name = "Walker";
  walker.ptr = content->FindTemplate("Walker");
  const Vector3 at = v.player->transform()->position();
  for (int i = 0; i < kZombies; ++i) {
    const float a = 6.2832f * float(i) / kZombies;
    GameObject* z = Instantiate(walker, at + Vector3(4.f * std::cos(a), 0, 4.f * std::sin(a)), Quaternion());
    if (auto* e = z ? z->GetComponent<EnemyScript>() : nullptr) v.zombies.push_back(e);
  }

  // The finger held a little off the joystick's centre: the character creeps and fights.
  auto& input = v.engine->GetSystem<InputSystem>();
  const Vector2 touch{kWidth * 0.5f, kHeight * 0.18f};
  input.Enqueue({InputEvent::Type::FingerDown, KeyCode::None, 0, touch});
  v.engine->Step(kFrame);
  input.Enqueue({InputEvent::Type::FingerMove, KeyCode::None, 0, touch + Vector2(kWidth * 0.02f, kWidth * 0.025f)});
  return true;
}

// Nobody dies: the fight stays the same from frame to frame.
void KeepFighting(Village& v) {
  v.player->health = 100;
  for (EnemyScript* z : v.zombies) z->health = z->maxHealth;
}

void CloseVillage(Village& v) {
  v.gfx.reset();
  v.engine.reset();
  GameMaster::ResetRecord();
  fs::remove_all(v.data);
}

void BM_FrameBudget_Village1080x2340(benchmark::State& state) {
  Log::SetEcho(false);
  gIsFrameThread = true;
  Village v;
  if (!OpenVillage(v, state)) return;
  // The frame as a window runs it: the step ends by building the draw list and
  // issuing it, which the render system times. Culling is done once, there.
  auto& rs = v.engine->GetSystem<RenderSystem>();
  rs.SetDrawEveryFrame(true);
  // Warm up: first-use costs (meshes, glyphs, pools) and the zombies closing in.
  for (int i = 0; i < 240; ++i) {
    KeepFighting(v);
    v.engine->Step(kFrame);
    glFinish();
  }

  double simMs = 0, renderMs = 0, drawCalls = 0, maxDrawCalls = 0;
  uint64_t allocCount = 0, framesWithAllocs = 0;
  int64_t frames = 0, shooting = 0;
  for (auto _ : state) {
    KeepFighting(v);
    const uint64_t a0 = gAllocs.load();
    gCountAllocs = true;
    const auto t0 = Clock::now();
    v.engine->Step(kFrame);
    const auto t1 = Clock::now();
    gCountAllocs = false;
    const uint64_t a1 = gAllocs.load();
    glFinish();  // the GPU's own time is not submission

    const double frameMs = Ms(t0, t1), submitMs = rs.Stats().buildMs + rs.Stats().drawMs;
    simMs += frameMs - submitMs;
    renderMs += submitMs;
    allocCount += a1 - a0;
    framesWithAllocs += a1 != a0;
    drawCalls += rs.Stats().drawCalls;
    maxDrawCalls = std::max<double>(maxDrawCalls, rs.Stats().drawCalls);
    shooting += v.player->currentEnemy ? 1 : 0;
    ++frames;
    state.SetIterationTime(frameMs / 1e3);
  }
  const double n = double(std::max<int64_t>(frames, 1));
  const double allocs = double(allocCount) / n;
  const double otherThreadAllocs = double(gOtherThreadAllocs.load()) / n;
  state.counters["sim_ms"] = simMs / n;
  state.counters["sim_budget_ms"] = kSimBudgetMs;
  state.counters["render_ms"] = renderMs / n;
  state.counters["render_budget_ms"] = kRenderBudgetMs;
  state.counters["drawCalls"] = maxDrawCalls;
  state.counters["drawCalls_budget"] = kDrawCallBudget;
  state.counters["allocs"] = allocs;
  state.counters["allocs_budget"] = kAllocBudget;
  state.counters["allocs_other_threads"] = otherThreadAllocs;
  state.counters["shooting"] = double(shooting) / n;

  auto verdict = [](bool ok) { return ok ? "ok" : "OVER"; };
  std::printf(
      "frame budget, village 1080x2340 (%lld frames, shooting in %.0f%%):\n"
      "  simulation      %7.3f ms / frame   budget %.1f ms   %s\n"
      "  render submit   %7.3f ms / frame   budget %.1f ms   %s\n"
      "  draw calls      %7.0f max (%.1f mean) budget %.0f     %s\n"
      "  allocations     %7.2f / frame      budget %.0f       %s  (in %.0f%% of frames)\n"
      "                  %7.2f / frame on other threads (the save writer)\n",
      static_cast<long long>(frames), 100.0 * double(shooting) / n, simMs / n, kSimBudgetMs,
      verdict(simMs / n <= kSimBudgetMs), renderMs / n, kRenderBudgetMs, verdict(renderMs / n <= kRenderBudgetMs),
      maxDrawCalls, drawCalls / n, kDrawCallBudget, verdict(maxDrawCalls <= kDrawCallBudget), allocs, kAllocBudget,
      verdict(allocs <= kAllocBudget), 100.0 * double(framesWithAllocs) / n, otherThreadAllocs);
  std::fflush(stdout);
  CloseVillage(v);
}
// MF_FRAME_BUDGET_FRAMES shortens the run (for profilers that run it slowly).
int MeasuredFrames() {
  const char* v = std::getenv("MF_FRAME_BUDGET_FRAMES");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 600;
}
BENCHMARK(BM_FrameBudget_Village1080x2340)->Iterations(MeasuredFrames())->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
