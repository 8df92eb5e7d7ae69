// [SECTION] records      surfaces (navmesh, query, crowd) and agents (crowd seats)
// [SECTION] geometry     triangles from colliders and NavMeshSources
// [SECTION] surfaces     build, enable, disable
// [SECTION] agents       seating, hand moves, destinations
// [SECTION] frame        the per-frame update
#include "platform/nav/NavWorld.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavBuild.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace mf {

// =============================================================================
// [SECTION] records
// =============================================================================
namespace nav_detail {

struct AgentRec;

struct SurfaceRec {
  NavMeshSurface* surface = nullptr;
  dtNavMesh* nav = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  std::vector<AgentRec*> seats;  // crowd index -> agent
  dtQueryFilter filter;
  Vector3 bmin{0}, bmax{0};
  int polygons = 0;
  int seated = 0;        // agents in the crowd (dtCrowd::getAgentCount is its capacity)
  float climb = 0;       // metres; the step height the mesh was built with
  bool active = false;
  bool buildPending = false;

  ~SurfaceRec() { FreeMesh(); }
  void FreeMesh() {
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(nav);
    crowd = nullptr;
    query = nullptr;
    nav = nullptr;
  }
  bool Usable() const { return active && crowd; }
};

struct AgentRec {
  NavMeshAgent* agent = nullptr;
  SurfaceRec* surface = nullptr;  // where it is seated; null while waiting
  int index = -1;                 // crowd index on that surface
  uint64_t stamp = 0;             // transform stamp after our last write
  Vector3 written{0};             // the position we wrote then
  bool hasDestination = false;
  Vector3 destination{0};  // as asked for
  Vector3 planned{0};      // the target of the last path search
  // A small retarget while a path search is under way, applied when it ends.
  bool follow = false;
  dtPolyRef followRef = 0;
  Vector3 followPos{0};
  uint64_t triedVersion = 0, triedStamp = 0;  // last failed seating attempt
};

}  // namespace nav_detail

using namespace nav_detail;

namespace {

constexpr int kAvoidanceQuality = 0;  // index of the obstacle-avoidance preset agents use
const float kSeatExtents[3] = {2.f, 3.f, 2.f};
const float kDestinationExtents[3] = {5.f, 10.f, 5.f};
// A destination beyond the agent's own surface (the next road part) is taken to
// the nearest point of that surface, as a partial path would end there.
const float kFarDestinationExtents[3] = {60.f, 10.f, 60.f};
// A destination within this of where the path was planned is followed by
// stretching the path's end along the surface, without a new search (chasers
// retarget every frame); beyond it the path is planned anew.
constexpr float kReplanDrift = 2.f;  // metres

inline float Flat(const float* a, const float* b) {
  float dx = a[0] - b[0], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dz * dz);
}

dtCrowdAgentParams ParamsOf(const NavMeshAgent& a) {
  dtCrowdAgentParams p{};
  p.radius = std::max(a.radius(), 0.01f);
  p.height = std::max(a.height, 0.01f);
  p.maxAcceleration = std::max(a.acceleration(), 0.f);
  p.maxSpeed = std::max(a.speed(), 0.f);
  // Neighbours and walls this near are avoided; the range drives the cost of a
  // dense crowd (a chase) more than anything else.
  p.collisionQueryRange = p.radius * 5.f;
  p.pathOptimizationRange = p.radius * 30.f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = kAvoidanceQuality;
  p.separationWeight = 2.f;
  return p;
}

// The presets of the Recast demo: low, medium, good, high.
void SetAvoidancePresets(dtCrowd& crowd) {
  dtObstacleAvoidanceParams p = *crowd.getObstacleAvoidanceParams(0);
  const unsigned char presets[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
  for (int i = 0; i < 4; ++i) {
    p.velBias = 0.5f;
    p.adaptiveDivs = presets[i][0];
    p.adaptiveRings = presets[i][1];
    p.adaptiveDepth = presets[i][2];
    crowd.setObstacleAvoidanceParams(i, &p);
  }
}

// =============================================================================
// [SECTION] geometry
// =============================================================================
struct Geometry {
  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<SolidBox> solids;

  // Upright: the box's own y maps to the world's up and its x and z stay level.
  static bool Upright(const Matrix4x4& m) {
    const Vector3 x(m[0]), y(m[1]), z(m[2]);
    const float eps = 1e-4f * (glm::length(x) + glm::length(y) + glm::length(z));
    return y.y > 0 && std::abs(y.x) <= eps && std::abs(y.z) <= eps && std::abs(x.y) <= eps && std::abs(z.y) <= eps;
  }

  void AddBox(const Matrix4x4& m, const Vector3& center, const Vector3& size) {
    if (Upright(m)) {
      SolidBox b;
      const Vector3 mid(m * Vector4(center, 1));
      const Vector3 ax = Vector3(m[0]) * (0.5f * size.x), az = Vector3(m[2]) * (0.5f * size.z);
      const float hy = m[1][1] * 0.5f * size.y;
      const Vector3 corners[4] = {mid - ax - az, mid + ax - az, mid + ax + az, mid - ax + az};
      for (int i = 0; i < 4; ++i) {
        b.x[i] = corners[i].x;
        b.z[i] = corners[i].z;
      }
      b.ymin = mid.y - hy;
      b.ymax = mid.y + hy;
      solids.push_back(b);
      return;
    }
    const int base = static_cast<int>(verts.size() / 3);
    Vector3 w[8];
    for (int i = 0; i < 8; ++i) {
      Vector3 c = center + 0.5f * size * Vector3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
      w[i] = Vector3(m * Vector4(c, 1));
      verts.insert(verts.end(), {w[i].x, w[i].y, w[i].z});
    }
    Vector3 mid = Vector3(m * Vector4(center, 1));
    static const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                    {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (auto& f : faces) {
      int a = f[0], b = f[1], c = f[2], d = f[3];
      // Recast's normal is cross(b - a, c - a); make it point out of the box.
      Vector3 n = glm::cross(w[b] - w[a], w[c] - w[a]);
      Vector3 out = (w[a] + w[b] + w[c] + w[d]) * 0.25f - mid;
      if (glm::dot(n, out) < 0) std::swap(b, d);
      tris.insert(tris.end(), {base + a, base + b, base + c, base + a, base + c, base + d});
    }
  }

  void AddTriangles(const std::vector<Vector3>& v, const std::vector<int>& t) {
    const int base = static_cast<int>(verts.size() / 3);
    for (auto& p : v) verts.insert(verts.end(), {p.x, p.y, p.z});
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
      int a = t[i], b = t[i + 1], c = t[i + 2];
      int n = static_cast<int>(v.size());
      if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
      tris.insert(tris.end(), {base + a, base + b, base + c});
    }
  }
};

void AddCollider(Geometry& g, const Collider& c) {
  const Matrix4x4& m = c.transform()->localToWorldMatrix();
  switch (c.kind()) {
    case Collider::Kind::Box: g.AddBox(m, c.center, glm::abs(static_cast<const BoxCollider&>(c).size)); break;
    case Collider::Kind::Sphere: {
      float d = 2 * static_cast<const SphereCollider&>(c).radius();
      g.AddBox(m, c.center, {d, d, d});
      break;
    }
    case Collider::Kind::Capsule: {
      auto& cc = static_cast<const CapsuleCollider&>(c);
      Vector3 size(2 * cc.radius);
      size[std::clamp(cc.direction, 0, 2)] = std::max(cc.height, 2 * cc.radius);
      g.AddBox(m, c.center, size);
      break;
    }
  }
}

void Collect(Geometry& g, const GameObject& go, int layerMask) {
  if (!go.activeInHierarchy()) return;
  if (go.GetComponent<NavMeshAgent>()) return;  // agents and what they carry are not terrain
  bool layerOk = go.layer >= 0 && go.layer < 32 && ((static_cast<unsigned>(layerMask) >> go.layer) & 1u);
  if (layerOk && !go.GetComponent<Rigidbody>()) {
    for (auto& comp : go.components()) {
      if (auto* c = dynamic_cast<const Collider*>(comp.get())) {
        if (c->enabled() && !c->isTrigger) AddCollider(g, *c);
      } else if (auto* src = dynamic_cast<const NavMeshSource*>(comp.get())) {
        std::vector<Vector3> v;
        std::vector<int> t;
        src->CollectNavMeshTriangles(v, t);
        g.AddTriangles(v, t);
      }
    }
  }
  for (Transform* child : go.transform()->children()) Collect(g, *child->gameObject(), layerMask);
}

}  // namespace

struct NavWorld::Impl {
  Engine& engine;
  std::vector<std::unique_ptr<SurfaceRec>> surfaces;
  std::vector<std::unique_ptr<AgentRec>> agents;  // registration order
  // Records of removed agents, for the next ones: zombies enable and disable
  // their agents as they spawn and die, and that takes nothing from the heap.
  std::vector<std::unique_ptr<AgentRec>> spare;
  uint64_t version = 1;                           // rises with every surface change

  explicit Impl(Engine& e) : engine(e) {}
  ~Impl() {
    for (auto& a : agents) a->agent->rec_ = nullptr;
    for (auto& s : surfaces) s->surface->rec_ = nullptr;
  }

  // ===========================================================================
  // [SECTION] surfaces
  // ===========================================================================
  SurfaceRec& RecOf(NavMeshSurface& s) {
    if (!s.rec_) {
      auto r = std::make_unique<SurfaceRec>();
      r->surface = &s;
      r->filter.setIncludeFlags(1);
      r->filter.setExcludeFlags(0);
      s.rec_ = r.get();
      surfaces.push_back(std::move(r));
    }
    return *s.rec_;
  }

  bool Build(SurfaceRec& s) {
    NavMeshSurface& sf = *s.surface;
    s.buildPending = false;
    Geometry g;
    Collect(g, *sf.gameObject(), sf.layerMask);
    BuildSettings st;
    st.cellSize = sf.cellSize;
    st.cellHeight = sf.cellHeight;
    st.agentRadius = sf.agentRadius;
    st.agentHeight = sf.agentHeight;
    st.agentMaxClimb = sf.agentMaxClimb;
    st.agentMaxSlope = sf.agentMaxSlope;
    BuildResult res;
    if (!BuildNavMeshData(st, g.verts, g.tris, g.solids, res)) {
      Log::ErrorF("NavMeshSurface '", sf.transform()->Path(), "': navmesh not built: ", res.error,
                  s.nav ? "; the previous navmesh stays" : "");
      return false;
    }
    dtNavMesh* nav = dtAllocNavMesh();
    if (!nav || dtStatusFailed(nav->init(res.data, res.size, DT_TILE_FREE_DATA))) {
      dtFree(res.data);
      dtFreeNavMesh(nav);
      Log::ErrorF("NavMeshSurface '", sf.transform()->Path(), "': Detour could not load the navmesh");
      return false;
    }
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    dtCrowd* crowd = dtAllocCrowd();
    int capacity = std::max(sf.maxAgents, 1);
    if (!query || dtStatusFailed(query->init(nav, 2048)) || !crowd ||
        !crowd->init(capacity, std::max(1.f, sf.agentRadius), nav)) {
      dtFreeCrowd(crowd);
      dtFreeNavMeshQuery(query);
      dtFreeNavMesh(nav);
      Log::ErrorF("NavMeshSurface '", sf.transform()->Path(), "': out of memory for the crowd");
      return false;
    }
    SetAvoidancePresets(*crowd);

    // The agents on the old mesh move over with their positions and destinations.
    struct Moving {
      AgentRec* a;
      Vector3 pos, vel;
    };
    std::vector<Moving> moving;
    for (AgentRec* a : s.seats)
      if (a) {
        const dtCrowdAgent* ag = s.crowd->getAgent(a->index);
        moving.push_back({a, Vector3(ag->npos[0], ag->npos[1], ag->npos[2]), Vector3(ag->vel[0], ag->vel[1], ag->vel[2])});
        a->surface = nullptr;
        a->index = -1;
      }
    s.FreeMesh();
    s.nav = nav;
    s.query = query;
    s.crowd = crowd;
    s.seats.assign(static_cast<size_t>(capacity), nullptr);
    s.polygons = res.polygons;
    s.seated = 0;
    s.climb = sf.agentMaxClimb;
    s.bmin = Vector3(res.bmin[0], res.bmin[1], res.bmin[2]);
    s.bmax = Vector3(res.bmax[0], res.bmax[1], res.bmax[2]);
    ++version;
    for (auto& m : moving) {
      dtPolyRef ref = 0;
      float nearest[3] = {0, 0, 0};
      if (s.active && FindOn(s, m.pos, kSeatExtents, ref, nearest) && Seat(*m.a, s, nearest)) {
        dtVcopy(s.crowd->getEditableAgent(m.a->index)->vel, &m.vel.x);
      }
    }
    MakeRoomForPlay(size_t(capacity));
    return true;
  }

  // The crowd's agents are registered as the level fills with zombies and
  // removed as they die: their records' lists get room for a full crowd now.
  void MakeRoomForPlay(size_t crowdCapacity) {
    agents.reserve(agents.size() + crowdCapacity);
    spare.reserve(agents.capacity());
  }

  void SurfaceEnabled(SurfaceRec& s, bool enabled) {
    s.active = enabled;
    ++version;
    if (enabled) {
      s.buildPending = true;  // acted on at the frame's end if buildOnEnable is set by then
      return;
    }
    for (AgentRec* a : s.seats)
      if (a) Unseat(*a);
  }

  void RemoveSurface(NavMeshSurface& sf) {
    SurfaceRec* s = sf.rec_;
    if (!s) return;
    for (AgentRec* a : s->seats)
      if (a) Unseat(*a);
    sf.rec_ = nullptr;
    surfaces.erase(std::remove_if(surfaces.begin(), surfaces.end(), [&](auto& p) { return p.get() == s; }),
                   surfaces.end());
    ++version;
  }

  // ===========================================================================
  // [SECTION] agents
  // ===========================================================================
  static bool FindOn(const SurfaceRec& s, const Vector3& p, const float* ext, dtPolyRef& ref, float* nearest) {
    ref = 0;
    if (!s.query) return false;
    return dtStatusSucceed(s.query->findNearestPoly(&p.x, ext, &s.filter, &ref, nearest)) && ref != 0;
  }

  // The active surface with the navmesh point nearest to p.
  SurfaceRec* FindSurface(const Vector3& p, const float* ext, float* nearestOut) {
    SurfaceRec* best = nullptr;
    float bestD = 0;
    for (auto& s : surfaces) {
      if (!s->Usable()) continue;
      dtPolyRef ref;
      float nearest[3] = {0, 0, 0};
      if (!FindOn(*s, p, ext, ref, nearest)) continue;
      float d = dtVdist(&p.x, nearest);
      if (!best || d < bestD) {
        best = s.get();
        bestD = d;
        dtVcopy(nearestOut, nearest);
      }
    }
    return best;
  }

  bool Seat(AgentRec& a, SurfaceRec& s, const float* pos) {
    dtCrowdAgentParams p = ParamsOf(*a.agent);
    int idx = s.crowd->addAgent(pos, &p);
    if (idx < 0) {
      Log::ErrorF("NavMeshAgent '", a.agent->transform()->Path(), "': the crowd of surface '",
                  s.surface->transform()->Path(), "' is full (maxAgents ", s.surface->maxAgents, ")");
      return false;
    }
    s.seats[static_cast<size_t>(idx)] = &a;
    ++s.seated;
    a.surface = &s;
    a.index = idx;
    a.follow = false;
    if (a.hasDestination) RequestMove(a, a.destination);
    WriteBack(a, 0);
    return true;
  }

  void Unseat(AgentRec& a) {
    if (!a.surface) return;
    a.surface->crowd->removeAgent(a.index);
    a.surface->seats[static_cast<size_t>(a.index)] = nullptr;
    --a.surface->seated;
    a.surface = nullptr;
    a.follow = false;
    a.index = -1;
  }

  bool TrySeat(AgentRec& a, const Vector3& at) {
    float nearest[3] = {0, 0, 0};
    SurfaceRec* s = FindSurface(at, kSeatExtents, nearest);
    return s && Seat(a, *s, nearest);
  }

  void AddAgent(NavMeshAgent& agent) {
    if (agent.rec_) return;
    std::unique_ptr<AgentRec> r;
    if (spare.empty()) {
      r = std::make_unique<AgentRec>();
    } else {
      r = std::move(spare.back());
      spare.pop_back();
      *r = AgentRec{};
    }
    r->agent = &agent;
    agent.rec_ = r.get();
    agents.push_back(std::move(r));
    AgentRec& a = *agent.rec_;
    if (!TrySeat(a, FootOf(a))) {
      a.triedVersion = version;
      a.triedStamp = agent.transform()->ChangeStamp();
    }
  }

  void RemoveAgent(NavMeshAgent& agent) {
    AgentRec* a = agent.rec_;
    if (!a) return;
    Unseat(*a);
    agent.rec_ = nullptr;
    auto it = std::find_if(agents.begin(), agents.end(), [&](auto& p) { return p.get() == a; });
    spare.push_back(std::move(*it));
    agents.erase(it);
  }

  static Vector3 FootOf(const AgentRec& a) {
    return a.agent->transform()->position() - Vector3(0, a.agent->baseOffset, 0);
  }

  // A destination over the polygon of the current target, within step height,
  // is where findNearestPoly would put it too; checking that polygon first
  // spares the tree search for most retargets of a chase.
  static bool OnTargetPoly(const SurfaceRec& s, const dtCrowdAgent& ag, const Vector3& d, dtPolyRef& ref,
                           float* nearest) {
    if (ag.targetState != DT_CROWDAGENT_TARGET_VALID || !ag.targetRef) return false;
    bool over = false;
    if (dtStatusFailed(s.query->closestPointOnPoly(ag.targetRef, &d.x, nearest, &over)) || !over) return false;
    if (std::abs(nearest[1] - d.y) > s.climb) return false;
    ref = ag.targetRef;
    return true;
  }

  // Moves the target of a valid path to `p` by stretching the corridor's end;
  // false when `p` is not reached that way (a wall between, a far jump).
  static bool StretchPath(SurfaceRec& s, dtCrowdAgent& ag, dtPolyRef ref, const float* p) {
    if (!ag.corridor.getPathCount() || !ag.corridor.moveTargetPosition(p, s.query, &s.filter)) return false;
    if (ag.corridor.getLastPoly() != ref || dtVdist2DSqr(ag.corridor.getTarget(), p) > 1e-6f) return false;
    ag.targetRef = ref;
    dtVcopy(ag.targetPos, p);
    return true;
  }

  // Retargets without a path search where the current path can be kept.
  bool Follow(AgentRec& a, dtCrowdAgent& ag, dtPolyRef ref, const float* p) {
    if (Flat(p, &a.planned.x) > kReplanDrift) return false;
    switch (ag.targetState) {
      case DT_CROWDAGENT_TARGET_VALID:
        // A partial path already ends as near as the mesh allows, while the
        // target stays on the polygon it could not reach.
        if (ag.partial) return ref == ag.targetRef;
        return StretchPath(*a.surface, ag, ref, p);
      case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE:
      case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH:
        a.follow = true;
        a.followRef = ref;
        a.followPos = Vector3(p[0], p[1], p[2]);
        return true;
      default:
        return false;
    }
  }

  bool Plan(AgentRec& a, dtPolyRef ref, const float* p) {
    a.follow = false;
    if (!a.surface->crowd->requestMoveTarget(a.index, ref, p)) return false;
    a.planned = Vector3(p[0], p[1], p[2]);
    return true;
  }

  bool RequestMove(AgentRec& a, const Vector3& d) {
    SurfaceRec& s = *a.surface;
    dtCrowdAgent& ag = *s.crowd->getEditableAgent(a.index);
    dtPolyRef ref;
    float nearest[3] = {0, 0, 0};
    if (!OnTargetPoly(s, ag, d, ref, nearest) && !FindOn(s, d, kDestinationExtents, ref, nearest) &&
        !FindOn(s, d, kFarDestinationExtents, ref, nearest))
      return false;
    if (!Follow(a, ag, ref, nearest) && !Plan(a, ref, nearest)) return false;
    a.agent->destination_ = Vector3(nearest[0], nearest[1], nearest[2]);
    return true;
  }

  // A retarget made while the path search ran: follow it now that it is in.
  void ApplyFollow(AgentRec& a) {
    dtCrowdAgent& ag = *a.surface->crowd->getEditableAgent(a.index);
    if (ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
        ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)
      return;
    a.follow = false;
    const float* p = &a.followPos.x;
    if (!(ag.targetState == DT_CROWDAGENT_TARGET_VALID && Follow(a, ag, a.followRef, p))) Plan(a, a.followRef, p);
  }

  bool SetDestination(AgentRec& a, const Vector3& d) {
    if (!a.surface) {  // waiting for a navmesh: go there once seated
      a.hasDestination = true;
      a.destination = d;
      a.agent->destination_ = d;
      return true;
    }
    if (a.hasDestination && d == a.destination) {
      const unsigned char state = a.surface->crowd->getAgent(a.index)->targetState;
      if (state != DT_CROWDAGENT_TARGET_NONE && state != DT_CROWDAGENT_TARGET_FAILED) return true;
    }
    if (!RequestMove(a, d)) return false;
    a.hasDestination = true;
    a.destination = d;
    return true;
  }

  bool Warp(AgentRec& a, const Vector3& p) {
    float nearest[3] = {0, 0, 0};
    SurfaceRec* s = FindSurface(p, kDestinationExtents, nearest);
    if (!s) return false;
    Unseat(a);
    return Seat(a, *s, nearest);
  }

  // The transform moved since we last wrote it: follow along the surface.
  void HandMove(AgentRec& a) {
    Transform& t = *a.agent->transform();
    if (t.ChangeStamp() == a.stamp) return;
    SurfaceRec& s = *a.surface;
    dtCrowdAgent* ag = s.crowd->getEditableAgent(a.index);
    Vector3 want = FootOf(a);
    if (Flat(ag->npos, &want.x) > a.agent->warpDistance) {
      if (!Warp(a, want)) {
        Unseat(a);  // nowhere near a navmesh: wait until there is one
        a.triedVersion = version;
        a.triedStamp = t.ChangeStamp();
      }
      return;
    }
    if (!ag->corridor.getPathCount()) return;
    ag->corridor.movePosition(&want.x, s.query, &s.filter);
    dtVcopy(ag->npos, ag->corridor.getPos());
    ag->boundary.reset();
  }

  void WriteBack(AgentRec& a, float dt) {
    const dtCrowdAgent* ag = a.surface->crowd->getAgent(a.index);
    Transform& t = *a.agent->transform();
    Vector3 p(ag->npos[0], ag->npos[1] + a.agent->baseOffset, ag->npos[2]);
    // Unmoved since our last write: compare with what we wrote instead of
    // asking the transform (which would rebuild its world matrix).
    const bool move = t.ChangeStamp() == a.stamp ? p != a.written : p != t.position();
    a.written = p;
    bool turn = false;
    Quaternion q;
    if (a.agent->updateRotation && dt > 0) {
      Vector3 v(ag->vel[0], 0, ag->vel[2]);
      if (glm::dot(v, v) > 0.01f) {
        Quaternion now = t.rotation();
        q = math::RotateTowards(now, math::LookRotation(v), a.agent->angularSpeed * dt);
        turn = q != now;
      }
    }
    // Both at once: each write inverts the parent and dirties the bones below.
    if (move && turn) t.SetPositionAndRotation(p, q);
    else if (move) t.position(p);
    else if (turn) t.rotation(q);
    a.stamp = t.ChangeStamp();
  }

  const dtCrowdAgent* CrowdAgent(const NavMeshAgent& agent) const {
    const AgentRec* a = agent.rec_;
    if (!a || !a->surface) return nullptr;
    return a->surface->crowd->getAgent(a->index);
  }

  float RemainingDistance(const NavMeshAgent& agent) const {
    const dtCrowdAgent* ag = CrowdAgent(agent);
    if (!ag || ag->targetState == DT_CROWDAGENT_TARGET_NONE || ag->targetState == DT_CROWDAGENT_TARGET_FAILED)
      return 0;
    if (ag->ncorners == 0) return dtVdist(ag->npos, ag->targetPos);
    float d = 0;
    const float* prev = ag->npos;
    for (int i = 0; i < ag->ncorners; ++i) {
      d += dtVdist(prev, &ag->cornerVerts[i * 3]);
      prev = &ag->cornerVerts[i * 3];
    }
    if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) d += dtVdist(prev, ag->targetPos);
    return d;
  }

  // ===========================================================================
  // [SECTION] frame
  // ===========================================================================
  void Update(float dt) {
    for (auto& s : surfaces)
      if (s->buildPending && s->active) {
        s->buildPending = false;
        if (s->surface->buildOnEnable) Build(*s);
      }
    for (auto& ap : agents) {
      AgentRec& a = *ap;
      if (a.surface) continue;
      uint64_t st = a.agent->transform()->ChangeStamp();
      if (a.triedVersion == version && a.triedStamp == st) continue;
      if (!TrySeat(a, FootOf(a))) {
        a.triedVersion = version;
        a.triedStamp = st;
      }
    }
    for (auto& ap : agents) {
      if (!ap->surface) continue;
      HandMove(*ap);
      if (ap->follow && ap->surface) ApplyFollow(*ap);
    }
    if (dt > 0)
      for (auto& s : surfaces)
        if (s->Usable() && s->seated > 0) s->crowd->update(dt, nullptr);
    for (auto& ap : agents)
      if (ap->surface) WriteBack(*ap, dt);
  }
};

// =============================================================================
// NavWorld
// =============================================================================

NavWorld::NavWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
NavWorld::~NavWorld() = default;

NavWorld* NavWorld::Of(const Component& c) {
  return c.gameObject() ? c.gameObject()->engine().FindSystem<NavWorld>() : nullptr;
}

void NavWorld::AfterUpdate() { impl_->Update(Time::deltaTime); }
void NavWorld::Update(float dt) { impl_->Update(dt); }

void NavWorld::OnComponentDestroyed(Component& c) {
  if (auto* a = dynamic_cast<NavMeshAgent*>(&c)) impl_->RemoveAgent(*a);
  else if (auto* s = dynamic_cast<NavMeshSurface*>(&c)) impl_->RemoveSurface(*s);
}

bool NavWorld::SamplePosition(const Vector3& p, Vector3& out, float maxDistance) const {
  const float ext[3] = {maxDistance, maxDistance, maxDistance};
  float nearest[3] = {0, 0, 0};
  if (!impl_->FindSurface(p, ext, nearest)) return false;
  out = Vector3(nearest[0], nearest[1], nearest[2]);
  return glm::distance(out, p) <= maxDistance;
}

const dtNavMesh* NavWorld::NativeNavMesh(const NavMeshSurface& s) const { return s.rec_ ? s.rec_->nav : nullptr; }

bool NavWorld::Build(NavMeshSurface& s) { return impl_->Build(impl_->RecOf(s)); }
void NavWorld::SurfaceEnabled(NavMeshSurface& s, bool enabled) { impl_->SurfaceEnabled(impl_->RecOf(s), enabled); }
bool NavWorld::HasNavMesh(const NavMeshSurface& s) const { return s.rec_ && s.rec_->nav; }
int NavWorld::PolygonCount(const NavMeshSurface& s) const { return s.rec_ ? s.rec_->polygons : 0; }
void NavWorld::Bounds(const NavMeshSurface& s, Vector3& mn, Vector3& mx) const {
  mn = s.rec_ ? s.rec_->bmin : Vector3(0);
  mx = s.rec_ ? s.rec_->bmax : Vector3(0);
}

void NavWorld::Add(NavMeshAgent& a) { impl_->AddAgent(a); }
void NavWorld::Remove(NavMeshAgent& a) { impl_->RemoveAgent(a); }
void NavWorld::ParamsChanged(NavMeshAgent& a) {
  AgentRec* r = a.rec_;
  if (!r || !r->surface) return;
  dtCrowdAgentParams p = ParamsOf(a);
  r->surface->crowd->updateAgentParameters(r->index, &p);
}
bool NavWorld::SetDestination(NavMeshAgent& a, const Vector3& d) { return a.rec_ && impl_->SetDestination(*a.rec_, d); }
void NavWorld::ResetPath(NavMeshAgent& a) {
  AgentRec* r = a.rec_;
  if (!r) return;
  r->hasDestination = false;
  r->follow = false;
  if (r->surface) r->surface->crowd->resetMoveTarget(r->index);
}
bool NavWorld::HasPath(const NavMeshAgent& a) const {
  const dtCrowdAgent* ag = impl_->CrowdAgent(a);
  return ag && (ag->targetState == DT_CROWDAGENT_TARGET_VALID || ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
                ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH);
}
Vector3 NavWorld::Velocity(const NavMeshAgent& a, bool desired) const {
  const dtCrowdAgent* ag = impl_->CrowdAgent(a);
  if (!ag) return Vector3(0);
  const float* v = desired ? ag->dvel : ag->vel;
  return Vector3(v[0], v[1], v[2]);
}
void NavWorld::SetVelocity(NavMeshAgent& a, const Vector3& v) {
  AgentRec* r = a.rec_;
  if (!r || !r->surface) return;
  dtVcopy(r->surface->crowd->getEditableAgent(r->index)->vel, &v.x);
}
float NavWorld::RemainingDistance(const NavMeshAgent& a) const { return impl_->RemainingDistance(a); }
bool NavWorld::IsOnNavMesh(const NavMeshAgent& a) const { return a.rec_ && a.rec_->surface; }
bool NavWorld::Warp(NavMeshAgent& a, const Vector3& p) { return a.rec_ && impl_->Warp(*a.rec_, p); }

}  // namespace mf
