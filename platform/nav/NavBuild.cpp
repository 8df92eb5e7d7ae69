#include "platform/nav/NavBuild.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace mf::nav_detail {

namespace {
struct Freer {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using Own = std::unique_ptr<T, Freer>;

inline float NormalY(const float* a, const float* b, const float* c) {
  return (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]);
}

// Faces pointing down below the lowest floor cannot limit anyone's head room;
// dropping them (the ground plate's and the houses' undersides) halves the
// spans of the biggest footprints.
std::vector<int> WithoutUndersides(const std::vector<float>& v, const std::vector<int>& t,
                                  const std::vector<SolidBox>& solids, float tolerance) {
  auto vert = [&](int i) { return &v[static_cast<size_t>(i) * 3]; };
  float lowestFloor = INFINITY;
  for (const SolidBox& b : solids) lowestFloor = std::min(lowestFloor, b.ymax);
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const float *a = vert(t[i]), *b = vert(t[i + 1]), *c = vert(t[i + 2]);
    if (NormalY(a, b, c) > 0) lowestFloor = std::min({lowestFloor, a[1], b[1], c[1]});
  }
  std::vector<int> out;
  out.reserve(t.size());
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const float *a = vert(t[i]), *b = vert(t[i + 1]), *c = vert(t[i + 2]);
    if (NormalY(a, b, c) < 0 && std::max({a[1], b[1], c[1]}) <= lowestFloor + tolerance) continue;
    out.insert(out.end(), {t[i], t[i + 1], t[i + 2]});
  }
  return out;
}

// Adds a solid span for every cell the footprint overlaps, row by row: the x
// extent of the footprint clipped to the row's z band.
void RasteriseSolid(rcContext& ctx, const SolidBox& b, const rcConfig& cfg, rcHeightfield& hf) {
  const float y0 = b.ymin - cfg.bmin[1], y1 = b.ymax - cfg.bmin[1];
  if (y1 < 0 || y0 > cfg.bmax[1] - cfg.bmin[1]) return;
  const int smin = std::clamp(static_cast<int>(std::floor(y0 / cfg.ch)), 0, RC_SPAN_MAX_HEIGHT);
  const int smax = std::clamp(static_cast<int>(std::ceil(y1 / cfg.ch)), smin + 1, RC_SPAN_MAX_HEIGHT);
  const float zlo = *std::min_element(b.z, b.z + 4), zhi = *std::max_element(b.z, b.z + 4);
  const int r0 = std::max(static_cast<int>(std::floor((zlo - cfg.bmin[2]) / cfg.cs)), 0);
  const int r1 = std::min(static_cast<int>(std::floor((zhi - cfg.bmin[2]) / cfg.cs)), cfg.height - 1);
  for (int r = r0; r <= r1; ++r) {
    const float z0 = cfg.bmin[2] + r * cfg.cs, z1 = z0 + cfg.cs;
    float xlo = INFINITY, xhi = -INFINITY;
    auto take = [&](float x) {
      xlo = std::min(xlo, x);
      xhi = std::max(xhi, x);
    };
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) % 4;
      const float ax = b.x[i], az = b.z[i], bx = b.x[j], bz = b.z[j];
      if (az >= z0 && az <= z1) take(ax);
      for (float zc : {z0, z1})
        if ((az - zc) * (bz - zc) < 0) take(ax + (bx - ax) * (zc - az) / (bz - az));
    }
    if (xlo > xhi) continue;
    const int c0 = std::max(static_cast<int>(std::floor((xlo - cfg.bmin[0]) / cfg.cs)), 0);
    const int c1 = std::min(static_cast<int>(std::floor((xhi - cfg.bmin[0]) / cfg.cs)), cfg.width - 1);
    for (int c = c0; c <= c1; ++c)
      rcAddSpan(&ctx, hf, c, r, static_cast<unsigned short>(smin), static_cast<unsigned short>(smax),
                RC_WALKABLE_AREA, cfg.walkableClimb);
  }
}
}  // namespace

bool BuildNavMeshData(const BuildSettings& s, const std::vector<float>& vertices, const std::vector<int>& allTriangles,
                      const std::vector<SolidBox>& solids, BuildResult& out) {
  const int nv = static_cast<int>(vertices.size() / 3);
  if (allTriangles.size() < 3 && solids.empty()) {
    out.error = "no geometry";
    return false;
  }
  if (!(s.cellSize > 0) || !(s.cellHeight > 0)) {
    out.error = "cell size and cell height must be positive";
    return false;
  }
  const std::vector<int> triangles = WithoutUndersides(vertices, allTriangles, solids, s.cellHeight);
  const int nt = static_cast<int>(triangles.size() / 3);
  rcContext ctx(false);
  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;
  if (nv > 0) {
    rcCalcBounds(vertices.data(), nv, cfg.bmin, cfg.bmax);
  } else {
    std::fill_n(cfg.bmin, 3, INFINITY);
    std::fill_n(cfg.bmax, 3, -INFINITY);
  }
  for (const SolidBox& b : solids) {
    for (int i = 0; i < 4; ++i) {
      const float p[3] = {b.x[i], b.ymin, b.z[i]}, q[3] = {b.x[i], b.ymax, b.z[i]};
      rcVmin(cfg.bmin, p);
      rcVmax(cfg.bmax, q);
    }
  }
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (static_cast<long long>(cfg.width) * cfg.height > 16'000'000LL) {
    out.error = "the surface is too large for its cell size (" + std::to_string(cfg.width) + " x " +
                std::to_string(cfg.height) + " cells)";
    return false;
  }

  Own<rcHeightfield> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    out.error = "out of memory for the height field";
    return false;
  }
  std::vector<unsigned char> areas(static_cast<size_t>(nt), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, vertices.data(), nv, triangles.data(), nt, areas.data());
  if (!rcRasterizeTriangles(&ctx, vertices.data(), nv, triangles.data(), areas.data(), nt, *solid, cfg.walkableClimb)) {
    out.error = "rasterisation failed";
    return false;
  }
  for (const SolidBox& b : solids) RasteriseSolid(ctx, b, cfg, *solid);
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  Own<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
    out.error = "compact height field failed";
    return false;
  }
  solid.reset();
  // Monotone regions need no distance field and cost a sixth of watershed ones;
  // the crowd's corridor optimisation straightens the longer polygons they give.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) ||
      !rcBuildRegionsMonotone(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    out.error = "region building failed";
    return false;
  }
  Own<rcContourSet> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
    out.error = "contour building failed";
    return false;
  }
  Own<rcPolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
    out.error = "polygon mesh building failed";
    return false;
  }
  Own<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh ||
      !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
    out.error = "detail mesh building failed";
    return false;
  }
  chf.reset();
  cset.reset();
  if (pmesh->npolys == 0) {
    out.error = "no walkable area (check the slope limit, agent size and the ground's colliders)";
    return false;
  }
  for (int i = 0; i < pmesh->npolys; ++i)
    if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->flags[i] = 1;

  dtNavMeshCreateParams p{};
  p.verts = pmesh->verts;
  p.vertCount = pmesh->nverts;
  p.polys = pmesh->polys;
  p.polyAreas = pmesh->areas;
  p.polyFlags = pmesh->flags;
  p.polyCount = pmesh->npolys;
  p.nvp = pmesh->nvp;
  p.detailMeshes = dmesh->meshes;
  p.detailVerts = dmesh->verts;
  p.detailVertsCount = dmesh->nverts;
  p.detailTris = dmesh->tris;
  p.detailTriCount = dmesh->ntris;
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.agentMaxClimb;
  rcVcopy(p.bmin, pmesh->bmin);
  rcVcopy(p.bmax, pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  if (!dtCreateNavMeshData(&p, &out.data, &out.size)) {
    out.error = "Detour could not pack the mesh (" + std::to_string(pmesh->nverts) + " vertices)";
    return false;
  }
  out.polygons = pmesh->npolys;
  rcVcopy(out.bmin, pmesh->bmin);
  rcVcopy(out.bmax, pmesh->bmax);
  return true;
}

}  // namespace mf::nav_detail
