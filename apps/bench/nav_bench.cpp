// Navigation through our layer against bare Recast/Detour doing the same work,
// timed side by side in one run (main time: the layer; counters: both and the
// ratio):
//   - a navmesh build of a 60 x 80 m village with 30 buildings, from colliders,
//     against the bare Recast pipeline on the boxes' triangles (the layer
//     rasterises upright boxes as solid columns, which is less work: ratio < 1);
//   - a crowd update of 60 and 200 walking agents, against a bare
//     dtCrowd::update with the same agents on the same navmesh;
//   - 60 and 200 agents with bones chasing a point that runs up and down a
//     street, every agent retargeted every frame, against bare Detour doing
//     the same chase;
//   - a frame of four surfaces with no agents on them.
#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "apps/bench/side_by_side.h"
#include "tests/platform/anim/humanoid_rig.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavWorld.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"

namespace {

using namespace mf;

struct BoxDef {
  Vector3 center, size;
};

// The village: a 60 x 80 ground plate (top at y = 0) and 30 houses on a grid.
std::vector<BoxDef> Village() {
  std::vector<BoxDef> boxes{{{0, -0.5f, 0}, {60, 1, 80}}};
  for (int i = 0; i < 30; ++i) {
    float w = 4 + static_cast<float>((i * 37) % 30) / 10, d = 4 + static_cast<float>((i * 53) % 30) / 10;
    float x = static_cast<float>(i % 5) * 12 - 24, z = static_cast<float>(i / 5) * 13 - 33;
    boxes.push_back({{x, 1.5f, z}, {w, 3, d}});
  }
  return boxes;
}

struct LayerVillage {
  Engine engine;
  GameObject* root;
  NavMeshSurface* surface;
  explicit LayerVillage(int maxAgents = 256) {
    Log::SetEcho(false);
    root = engine.CreateGameObject("Village");
    for (auto& b : Village()) {
      GameObject* go = engine.CreateGameObject("Box", root->transform());
      go->transform()->position(b.center);
      go->AddComponent<BoxCollider>()->size = b.size;
    }
    surface = root->AddComponent<NavMeshSurface>();
    surface->maxAgents = maxAgents;
    surface->BuildNavMesh();
  }
  NavWorld& nav() { return engine.GetSystem<NavWorld>(); }
};

// --- the bare Recast pipeline, as its own demo runs it (monotone regions) ---------

void BoxTriangles(const BoxDef& b, std::vector<float>& v, std::vector<int>& t) {
  const int base = static_cast<int>(v.size() / 3);
  Vector3 w[8];
  for (int i = 0; i < 8; ++i) {
    w[i] = b.center + 0.5f * b.size * Vector3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
    v.insert(v.end(), {w[i].x, w[i].y, w[i].z});
  }
  // Every box stands on the ground or is the ground: its underside is left out.
  static const int faces[5][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  for (auto& f : faces) {
    int a = f[0], bb = f[1], c = f[2], d = f[3];
    Vector3 n = glm::cross(w[bb] - w[a], w[c] - w[a]);
    if (glm::dot(n, (w[a] + w[bb] + w[c] + w[d]) * 0.25f - b.center) < 0) std::swap(bb, d);
    t.insert(t.end(), {base + a, base + bb, base + c, base + a, base + c, base + d});
  }
}

dtNavMesh* BareBuild(const std::vector<float>& verts, const std::vector<int>& tris) {
  const int nv = static_cast<int>(verts.size() / 3), nt = static_cast<int>(tris.size() / 3);
  rcContext ctx(false);
  rcConfig cfg{};
  cfg.cs = 0.3f;
  cfg.ch = 0.2f;
  cfg.walkableSlopeAngle = 45;
  cfg.walkableHeight = static_cast<int>(std::ceil(2.f / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(0.4f / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(0.5f / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 64;
  cfg.mergeRegionArea = 400;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;
  rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  rcHeightfield* hf = rcAllocHeightfield();
  rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
  std::vector<unsigned char> areas(static_cast<size_t>(nt), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt, areas.data());
  rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *hf, cfg.walkableClimb);
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
  rcCompactHeightfield* chf = rcAllocCompactHeightfield();
  rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf);
  rcFreeHeightField(hf);
  rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf);
  rcBuildRegionsMonotone(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
  rcContourSet* cset = rcAllocContourSet();
  rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset);
  rcPolyMesh* pm = rcAllocPolyMesh();
  rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pm);
  rcPolyMeshDetail* dm = rcAllocPolyMeshDetail();
  rcBuildPolyMeshDetail(&ctx, *pm, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dm);
  rcFreeCompactHeightfield(chf);
  rcFreeContourSet(cset);
  for (int i = 0; i < pm->npolys; ++i)
    if (pm->areas[i] == RC_WALKABLE_AREA) pm->flags[i] = 1;
  dtNavMeshCreateParams p{};
  p.verts = pm->verts;
  p.vertCount = pm->nverts;
  p.polys = pm->polys;
  p.polyAreas = pm->areas;
  p.polyFlags = pm->flags;
  p.polyCount = pm->npolys;
  p.nvp = pm->nvp;
  p.detailMeshes = dm->meshes;
  p.detailVerts = dm->verts;
  p.detailVertsCount = dm->nverts;
  p.detailTris = dm->tris;
  p.detailTriCount = dm->ntris;
  p.walkableHeight = 2;
  p.walkableRadius = 0.5f;
  p.walkableClimb = 0.4f;
  rcVcopy(p.bmin, pm->bmin);
  rcVcopy(p.bmax, pm->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  dtCreateNavMeshData(&p, &data, &size);
  rcFreePolyMesh(pm);
  rcFreePolyMeshDetail(dm);
  dtNavMesh* nav = dtAllocNavMesh();
  nav->init(data, size, DT_TILE_FREE_DATA);
  dtNavMeshQuery* q = dtAllocNavMeshQuery();
  q->init(nav, 2048);
  dtFreeNavMeshQuery(q);
  return nav;
}

void BM_NavBuild_Village60x80_30Buildings(benchmark::State& state) {
  LayerVillage layer;
  std::vector<float> verts;
  std::vector<int> tris;
  for (auto& b : Village()) BoxTriangles(b, verts, tris);
  bench::SideBySide timing;
  for (auto _ : state) {
    bool ok = false;
    dtNavMesh* bare = nullptr;
    timing.Iteration(state, [&] { ok = layer.surface->BuildNavMesh(); }, [&] { bare = BareBuild(verts, tris); });
    benchmark::DoNotOptimize(ok);
    dtFreeNavMesh(bare);
  }
  timing.Report(state);
  state.counters["polygons"] = layer.surface->PolygonCount();
}
BENCHMARK(BM_NavBuild_Village60x80_30Buildings)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// --- crowds -------------------------------------------------------------------

// Deterministic walkable spots on the village mesh.
std::vector<Vector3> Spots(NavWorld& nav, int count, uint32_t seed) {
  std::vector<Vector3> out;
  uint32_t s = seed;
  auto next = [&] {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
  };
  while (static_cast<int>(out.size()) < count) {
    Vector3 p{next() * 56 - 28, 0, next() * 76 - 38}, hit;
    if (nav.SamplePosition(p, hit, 1.f)) out.push_back(hit);
  }
  return out;
}

dtCrowdAgentParams BareParams() {
  // The same parameters our agents run with (radius 0.5, speed 3.5, acceleration 8).
  dtCrowdAgentParams p{};
  p.radius = 0.5f;
  p.height = 2;
  p.maxAcceleration = 8;
  p.maxSpeed = 3.5f;
  p.collisionQueryRange = p.radius * 5;
  p.pathOptimizationRange = p.radius * 30;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = 0;
  p.separationWeight = 2;
  return p;
}

// A bare crowd on the layer's navmesh with the same avoidance presets and agents.
dtCrowd* BareCrowd(LayerVillage& layer, const std::vector<Vector3>& starts) {
  dtCrowd* bare = dtAllocCrowd();
  bare->init(256, 1.f, const_cast<dtNavMesh*>(layer.nav().NativeNavMesh(*layer.surface)));
  dtObstacleAvoidanceParams p = *bare->getObstacleAvoidanceParams(0);
  const unsigned char presets[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
  for (int i = 0; i < 4; ++i) {
    p.velBias = 0.5f;
    p.adaptiveDivs = presets[i][0];
    p.adaptiveRings = presets[i][1];
    p.adaptiveDepth = presets[i][2];
    bare->setObstacleAvoidanceParams(i, &p);
  }
  dtCrowdAgentParams params = BareParams();
  for (auto& s : starts) bare->addAgent(&s.x, &params);
  return bare;
}

void BM_NavCrowdUpdate(benchmark::State& state) {
  const int agents = static_cast<int>(state.range(0));
  LayerVillage layer;
  NavWorld& nav = layer.nav();
  std::vector<Vector3> starts = Spots(nav, agents, 7);
  std::vector<Vector3> goals = Spots(nav, agents * 8, 11);

  std::vector<NavMeshAgent*> ours;
  for (auto& p : starts) {
    GameObject* go = layer.engine.CreateGameObject("Zombie", layer.root->transform());
    go->transform()->position(p);
    ours.push_back(go->AddComponent<NavMeshAgent>());
  }

  dtCrowd* bare = BareCrowd(layer, starts);
  dtQueryFilter filter;
  filter.setIncludeFlags(1);
  const float ext[3] = {5, 10, 5};

  int round = 0;
  auto retarget = [&] {
    for (int i = 0; i < agents; ++i) {
      const Vector3& g = goals[static_cast<size_t>((round * agents + i) % static_cast<int>(goals.size()))];
      ours[static_cast<size_t>(i)]->SetDestination(g);
      dtPolyRef ref = 0;
      float nearest[3] = {0, 0, 0};
      bare->getNavMeshQuery()->findNearestPoly(&g.x, ext, &filter, &ref, nearest);
      bare->requestMoveTarget(i, ref, nearest);
    }
    ++round;
  };
  const float dt = 1.f / 60;
  nav.Update(dt);  // seat
  retarget();
  for (int i = 0; i < 30; ++i) {
    nav.Update(dt);
    bare->update(dt, nullptr);
  }
  bench::SideBySide timing;
  for (auto _ : state) {
    if (timing.iterations() % 180 == 179) retarget();  // keep them walking: new goals every 3 s
    timing.Iteration(state, [&] { nav.Update(dt); }, [&] { bare->update(dt, nullptr); });
  }
  dtFreeCrowd(bare);
  timing.Report(state);
}
BENCHMARK(BM_NavCrowdUpdate)->Arg(60)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// --- the chase ------------------------------------------------------------------

// Detour's own allocations (dtAlloc, not operator new), counted while switched on.
bool gCountDetourAllocs = false;
uint64_t gDetourAllocs = 0;
void* CountingDetourAlloc(size_t size, dtAllocHint) {
  if (gCountDetourAllocs) ++gDetourAllocs;
  return std::malloc(size);
}
void DetourFree(void* p) { std::free(p); }

// The bare side of the chase: what a program on Detour alone does to follow a
// moving point without a path search per agent per frame, the policy the layer
// follows: skip an unchanged target, look on the target's polygon before the
// tree, stretch the corridor's end while the target stays within 2 m of where
// the path was planned, and hold a retarget made while the search runs.
struct BareChase {
  struct Rec {
    bool has = false, follow = false;
    Vector3 asked{0}, planned{0}, followPos{0};
    dtPolyRef followRef = 0;
  };
  dtCrowd* crowd;
  dtNavMeshQuery* query;
  dtQueryFilter filter;
  std::vector<Rec> recs;
  BareChase(dtCrowd* c, int agents)
      : crowd(c), query(const_cast<dtNavMeshQuery*>(c->getNavMeshQuery())), recs(static_cast<size_t>(agents)) {
    filter.setIncludeFlags(1);
  }

  static float Flat(const float* a, const float* b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

  bool Follow(Rec& r, dtCrowdAgent& ag, dtPolyRef ref, const float* p) {
    if (Flat(p, &r.planned.x) > 2.f) return false;
    if (ag.targetState == DT_CROWDAGENT_TARGET_VALID) {
      if (ag.partial) return ref == ag.targetRef;
      if (!ag.corridor.getPathCount() || !ag.corridor.moveTargetPosition(p, query, &filter)) return false;
      if (ag.corridor.getLastPoly() != ref || dtVdist2DSqr(ag.corridor.getTarget(), p) > 1e-6f) return false;
      ag.targetRef = ref;
      dtVcopy(ag.targetPos, p);
      return true;
    }
    if (ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
        ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) {
      r.follow = true;
      r.followRef = ref;
      r.followPos = Vector3(p[0], p[1], p[2]);
      return true;
    }
    return false;
  }
  void Plan(int i, dtPolyRef ref, const float* p) {
    recs[static_cast<size_t>(i)].follow = false;
    if (crowd->requestMoveTarget(i, ref, p)) recs[static_cast<size_t>(i)].planned = Vector3(p[0], p[1], p[2]);
  }

  void To(int i, const Vector3& d) {
    Rec& r = recs[static_cast<size_t>(i)];
    dtCrowdAgent& ag = *crowd->getEditableAgent(i);
    if (r.has && d == r.asked && ag.targetState != DT_CROWDAGENT_TARGET_NONE &&
        ag.targetState != DT_CROWDAGENT_TARGET_FAILED)
      return;
    r.has = true;
    r.asked = d;
    const float ext[3] = {5, 10, 5};
    dtPolyRef ref = 0;
    float nearest[3] = {0, 0, 0};
    bool over = false;
    if (!(ag.targetState == DT_CROWDAGENT_TARGET_VALID && ag.targetRef &&
          dtStatusSucceed(query->closestPointOnPoly(ag.targetRef, &d.x, nearest, &over)) && over &&
          std::abs(nearest[1] - d.y) <= 0.4f && (ref = ag.targetRef))) {
      if (dtStatusFailed(query->findNearestPoly(&d.x, ext, &filter, &ref, nearest)) || !ref) return;
    }
    if (!Follow(r, ag, ref, nearest)) Plan(i, ref, nearest);
  }

  void Update(float dt) {
    for (int i = 0; i < static_cast<int>(recs.size()); ++i) {
      Rec& r = recs[static_cast<size_t>(i)];
      if (!r.follow) continue;
      dtCrowdAgent& ag = *crowd->getEditableAgent(i);
      if (ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
          ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)
        continue;
      r.follow = false;
      if (!(ag.targetState == DT_CROWDAGENT_TARGET_VALID && Follow(r, ag, r.followRef, &r.followPos.x)))
        Plan(i, r.followRef, &r.followPos.x);
    }
    crowd->update(dt, nullptr);
  }
};

void BM_NavCrowdChase(benchmark::State& state) {
  const int agents = static_cast<int>(state.range(0));
  LayerVillage layer;
  NavWorld& nav = layer.nav();
  std::vector<Vector3> starts = Spots(nav, agents, 7);
  std::vector<NavMeshAgent*> ours;
  std::vector<Transform*> bones;
  for (auto& p : starts) {
    GameObject* go = layer.engine.CreateGameObject("Zombie", layer.root->transform());
    go->transform()->position(p);
    GameObject* model = layer.engine.CreateGameObject("Model", go->transform());
    test::BuildHumanoidBones(layer.engine, model);
    for (Transform* b : model->GetComponentsInChildren<Transform>()) bones.push_back(b);
    ours.push_back(go->AddComponent<NavMeshAgent>());
  }
  BareChase bare(BareCrowd(layer, starts), agents);

  // The player runs up and down the street at x = 6 (about 4.5 m/s at most).
  float t = 0;
  auto target = [&] { return Vector3(6, 0, 30 * std::sin(0.15f * t)); };
  const float dt = 1.f / 60;
  auto frame = [&](bool timed, benchmark::State* st, bench::SideBySide* timing) {
    t += dt;
    const Vector3 goal = target();
    auto layerSide = [&] {
      for (NavMeshAgent* a : ours) a->SetDestination(goal);
      nav.Update(dt);
    };
    auto bareSide = [&] {
      for (int i = 0; i < agents; ++i) bare.To(i, goal);
      bare.Update(dt);
    };
    if (timed) timing->Iteration(*st, layerSide, bareSide);
    else {
      layerSide();
      bareSide();
    }
    // The renderer reads every bone each frame, so the next move dirties them again.
    for (Transform* b : bones) benchmark::DoNotOptimize(b->localToWorldMatrix());
  };
  nav.Update(dt);  // seat
  for (int i = 0; i < 120; ++i) frame(false, nullptr, nullptr);  // let them close in
  bench::SideBySide timing;
  dtAllocSetCustom(CountingDetourAlloc, DetourFree);
  gDetourAllocs = 0;
  gCountDetourAllocs = true;
  for (auto _ : state) frame(true, &state, &timing);
  gCountDetourAllocs = false;
  dtAllocSetCustom(nullptr, nullptr);
  state.counters["detour_allocs_per_frame"] =
      static_cast<double>(gDetourAllocs) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  dtFreeCrowd(bare.crowd);
  timing.Report(state);
  float spread = 0;
  for (NavMeshAgent* a : ours) spread += glm::distance(a->transform()->position(), target());
  state.counters["mean_distance_m"] = spread / static_cast<float>(agents);
}
BENCHMARK(BM_NavCrowdChase)->Arg(60)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Surfaces nobody stands on cost nothing per frame.
void BM_NavUpdate_FourEmptySurfaces(benchmark::State& state) {
  Log::SetEcho(false);
  Engine engine;
  for (int i = 0; i < 4; ++i) {
    GameObject* part = engine.CreateGameObject("RoadPart");
    part->transform()->position({0, 0, 40.f * static_cast<float>(i)});
    GameObject* ground = engine.CreateGameObject("Ground", part->transform());
    ground->transform()->localPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {12, 1, 40};
    part->AddComponent<NavMeshSurface>()->BuildNavMesh();
  }
  NavWorld& nav = engine.GetSystem<NavWorld>();
  for (auto _ : state) nav.Update(1.f / 60);
}
BENCHMARK(BM_NavUpdate_FourEmptySurfaces)->Unit(benchmark::kMicrosecond);

}  // namespace
