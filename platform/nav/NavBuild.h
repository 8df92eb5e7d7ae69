#pragma once
// The Recast pipeline from world-space triangles to Detour navmesh data.
// Internal to platform/nav.
#include <string>
#include <vector>

namespace mf::nav_detail {

struct BuildSettings {
  float cellSize = 0.3f, cellHeight = 0.2f;
  float agentRadius = 0.5f, agentHeight = 2.f, agentMaxClimb = 0.4f, agentMaxSlope = 45.f;
};

struct BuildResult {
  unsigned char* data = nullptr;  // for dtNavMesh::init with DT_TILE_FREE_DATA; dtFree otherwise
  int size = 0;
  int polygons = 0;
  float bmin[3] = {0, 0, 0}, bmax[3] = {0, 0, 0};
  std::string error;
};

// A box standing upright (its own y along the world's): rasterised as one
// solid column per cell it covers, where its faces alone would leave it hollow
// (a walkable floor inside every house) and cost a clip per cell of its top.
struct SolidBox {
  float x[4], z[4];    // the footprint's corners, in order around it
  float ymin, ymax;    // metres
};

// `vertices` holds x, y, z triples; `triangles` index triples.
bool BuildNavMeshData(const BuildSettings& s, const std::vector<float>& vertices, const std::vector<int>& triangles,
                      const std::vector<SolidBox>& solids, BuildResult& out);

}  // namespace mf::nav_detail
