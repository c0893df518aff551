// NavMesh::Build: Recast voxelises floors and obstacles into one heightfield, Detour turns
// the resulting polygon mesh into a single-tile navmesh.
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_data.h"

namespace tov {

namespace {

// Grid sides above this are refused: they would need tiles (and a lot of memory).
constexpr int kMaxGridSide = 2000;
constexpr int kMaxVertsPerPoly = 6;

// Collects Recast's error messages so a failed build can say why.
class BuildContext : public rcContext {
 public:
  BuildContext() : rcContext(true) {}
  std::string errors;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category != RC_LOG_ERROR) return;
    if (!errors.empty()) errors += "; ";
    errors.append(msg, static_cast<std::size_t>(std::max(len, 0)));
  }
};

struct HeightfieldDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Triangles flattened for Recast.
struct Soup {
  std::vector<float> verts;
  std::vector<int> tris;
  int TriangleCount() const { return static_cast<int>(tris.size() / 3); }
  int VertexCount() const { return static_cast<int>(verts.size() / 3); }
};

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Appends the valid triangles of `mesh`; with `upward` each is wound so that its normal
// points up (Recast's walkable test relies on it). Returns how many were skipped.
int AppendTriangles(const NavTriangleMesh& mesh, bool upward, Soup* soup) {
  int skipped = 0;
  const std::size_t count = mesh.indices.size() / 3;
  if (mesh.indices.size() % 3 != 0) ++skipped;
  for (std::size_t t = 0; t < count; ++t) {
    std::uint32_t idx[3] = {mesh.indices[3 * t], mesh.indices[3 * t + 1], mesh.indices[3 * t + 2]};
    bool ok = true;
    for (std::uint32_t i : idx) ok = ok && i < mesh.vertices.size() && Finite(mesh.vertices[i]);
    if (!ok) {
      ++skipped;
      continue;
    }
    const glm::vec3 a = mesh.vertices[idx[0]];
    const glm::vec3 b = mesh.vertices[idx[1]];
    const glm::vec3 c = mesh.vertices[idx[2]];
    const glm::vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, n) <= 1e-14f) continue;  // degenerate: adds nothing
    if (upward && n.y < 0.0f) std::swap(idx[1], idx[2]);
    const int base = soup->VertexCount();
    for (std::uint32_t i : idx) {
      const glm::vec3 v = mesh.vertices[i];
      soup->verts.insert(soup->verts.end(), {v.x, v.y, v.z});
    }
    soup->tris.insert(soup->tris.end(), {base, base + 1, base + 2});
  }
  return skipped;
}

// Replaces an unusable setting by its default, saying so.
void Sanitize(float* value, float fallback, float lo, float hi, const char* name) {
  if (std::isfinite(*value) && *value >= lo && *value <= hi) return;
  Debug::Log("NavMesh: " + std::string(name) + " " + std::to_string(*value) +
             " is out of range, using " + std::to_string(fallback));
  *value = fallback;
}

// Adds one obstacle to `solid` as non-walkable columns: in every cell it touches, from
// its lowest to its highest rasterised point. Rasterising the surface alone would leave a
// hollow inside a closed prop, where Recast would happily find floor.
bool AddObstacleColumns(BuildContext* ctx, const Soup& obstacle, const rcConfig& cfg,
                        rcHeightfield* solid) {
  if (obstacle.tris.empty()) return true;
  float omin[3];
  float omax[3];
  rcCalcBounds(obstacle.verts.data(), obstacle.VertexCount(), omin, omax);
  const int x0 = std::max(0, static_cast<int>(std::floor((omin[0] - cfg.bmin[0]) / cfg.cs)));
  const int z0 = std::max(0, static_cast<int>(std::floor((omin[2] - cfg.bmin[2]) / cfg.cs)));
  const int x1 = std::min(cfg.width, static_cast<int>(std::ceil((omax[0] - cfg.bmin[0]) / cfg.cs)));
  const int z1 =
      std::min(cfg.height, static_cast<int>(std::ceil((omax[2] - cfg.bmin[2]) / cfg.cs)));
  if (x0 >= x1 || z0 >= z1 || omax[1] < cfg.bmin[1] || omin[1] > cfg.bmax[1]) return true;

  std::unique_ptr<rcHeightfield, HeightfieldDeleter> local(rcAllocHeightfield());
  const float lmin[3] = {cfg.bmin[0] + x0 * cfg.cs, cfg.bmin[1], cfg.bmin[2] + z0 * cfg.cs};
  const float lmax[3] = {cfg.bmin[0] + x1 * cfg.cs, cfg.bmax[1], cfg.bmin[2] + z1 * cfg.cs};
  if (!local || !rcCreateHeightfield(ctx, *local, x1 - x0, z1 - z0, lmin, lmax, cfg.cs, cfg.ch)) {
    return false;
  }
  std::vector<unsigned char> areas(static_cast<std::size_t>(obstacle.TriangleCount()),
                                   RC_NULL_AREA);
  if (!rcRasterizeTriangles(ctx, obstacle.verts.data(), obstacle.VertexCount(),
                            obstacle.tris.data(), areas.data(), obstacle.TriangleCount(), *local,
                            cfg.walkableClimb)) {
    return false;
  }
  for (int z = 0; z < local->height; ++z) {
    for (int x = 0; x < local->width; ++x) {
      const rcSpan* span = local->spans[x + z * local->width];
      if (!span) continue;
      unsigned int lo = span->smin;
      unsigned int hi = span->smax;
      for (; span; span = span->next) {
        lo = std::min<unsigned int>(lo, span->smin);
        hi = std::max<unsigned int>(hi, span->smax);
      }
      // The floor is already in `solid`: a column whose top is within climb of the floor
      // top merges into a walkable step, a taller one leaves a non-walkable top.
      if (!rcAddSpan(ctx, *solid, x + x0, z + z0, static_cast<unsigned short>(lo),
                     static_cast<unsigned short>(hi), RC_NULL_AREA, cfg.walkableClimb)) {
        return false;
      }
    }
  }
  return true;
}

std::unique_ptr<NavMesh> Fail(const std::string& why, std::string* error) {
  Debug::Log("NavMesh: build failed: " + why);
  if (error) *error = why;
  return nullptr;
}

}  // namespace

std::unique_ptr<NavMesh> NavMesh::Build(const NavMeshBuildInput& input, std::string* error) {
  if (error) error->clear();
  NavAgentSettings agent = input.agent;
  float cs = input.cellSize;
  float ch = input.cellHeight;
  Sanitize(&agent.radius, 0.5f, 1e-3f, 10.0f, "agent radius");
  Sanitize(&agent.height, 2.0f, 1e-2f, 20.0f, "agent height");
  Sanitize(&agent.maxClimb, 0.4f, 0.0f, 10.0f, "agent max climb");
  Sanitize(&agent.maxSlopeDegrees, 45.0f, 0.0f, 89.0f, "agent max slope");
  Sanitize(&cs, 0.2f, 1e-2f, 5.0f, "cell size");
  Sanitize(&ch, 0.1f, 1e-2f, 5.0f, "cell height");

  Soup floors;
  int skipped = 0;
  for (const NavTriangleMesh& mesh : input.floors) skipped += AppendTriangles(mesh, true, &floors);
  std::vector<Soup> obstacles;
  obstacles.reserve(input.obstacleMeshes.size() + input.obstacleBoxes.size());
  for (const NavTriangleMesh& mesh : input.obstacleMeshes) {
    obstacles.emplace_back();
    skipped += AppendTriangles(mesh, false, &obstacles.back());
  }
  for (const NavBox& box : input.obstacleBoxes) {
    const glm::vec3 h = box.halfExtents;
    if (!Finite(box.center) || !Finite(h) || !std::isfinite(box.yawDegrees) || h.x <= 0 ||
        h.y <= 0 || h.z <= 0) {
      ++skipped;
      continue;
    }
    obstacles.emplace_back();
    AppendTriangles(box.ToMesh(), false, &obstacles.back());
  }
  if (skipped > 0) {
    Debug::Log("NavMesh: skipped " + std::to_string(skipped) +
               " bad triangles or boxes (index out of range, non-finite or empty)");
  }
  if (floors.tris.empty()) return Fail("no walkable floor triangles", error);

  rcConfig cfg{};
  cfg.cs = cs;
  cfg.ch = ch;
  cfg.walkableSlopeAngle = agent.maxSlopeDegrees;
  cfg.walkableHeight = static_cast<int>(std::ceil(agent.height / ch));
  cfg.walkableClimb = static_cast<int>(std::floor(agent.maxClimb / ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(agent.radius / cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = kMaxVertsPerPoly;
  cfg.detailSampleDist = cs * 6.0f;
  cfg.detailSampleMaxError = ch;
  rcCalcBounds(floors.verts.data(), floors.VertexCount(), cfg.bmin, cfg.bmax);
  // Room below the floor for obstacles that sink into it, and above for the agent. Recast
  // puts a surface at the top of the cell above the one it falls in; starting the grid
  // just over a whole number of cells below the lowest floor makes that top land on the
  // floor itself instead of up to a cell higher.
  cfg.bmin[1] -= (std::ceil(1.0f / ch) - 0.01f) * ch;
  cfg.bmax[1] += agent.height + 1.0f;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (cfg.width > kMaxGridSide || cfg.height > kMaxGridSide) {
    return Fail("floor spans " + std::to_string(cfg.width) + "x" + std::to_string(cfg.height) +
                    " cells, more than " + std::to_string(kMaxGridSide) + " a side",
                error);
  }
  cfg.width = std::max(cfg.width, 1);
  cfg.height = std::max(cfg.height, 1);

  BuildContext ctx;
  auto withReason = [&ctx](const std::string& what) {
    return ctx.errors.empty() ? what : what + " (" + ctx.errors + ")";
  };

  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                     cfg.cs, cfg.ch)) {
    return Fail(withReason("could not create the heightfield"), error);
  }
  std::vector<unsigned char> areas(static_cast<std::size_t>(floors.TriangleCount()), RC_NULL_AREA);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, floors.verts.data(), floors.VertexCount(),
                          floors.tris.data(), floors.TriangleCount(), areas.data());
  if (!rcRasterizeTriangles(&ctx, floors.verts.data(), floors.VertexCount(), floors.tris.data(),
                            areas.data(), floors.TriangleCount(), *solid, cfg.walkableClimb)) {
    return Fail(withReason("could not rasterise the floors"), error);
  }
  for (const Soup& obstacle : obstacles) {
    if (!AddObstacleColumns(&ctx, obstacle, cfg, solid.get())) {
      return Fail(withReason("could not rasterise an obstacle"), error);
    }
  }

  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
  if (!chf ||
      !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
    return Fail(withReason("could not build the compact heightfield"), error);
  }
  solid.reset();
  // Keeps agent centres at least a radius away from solids and floor edges.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
    return Fail(withReason("could not erode the walkable area"), error);
  }
  if (!rcBuildDistanceField(&ctx, *chf) ||
      !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    return Fail(withReason("could not build regions"), error);
  }
  std::unique_ptr<rcContourSet, ContourDeleter> contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen,
                                    *contours, RC_CONTOUR_TESS_WALL_EDGES)) {
    return Fail(withReason("could not build contours"), error);
  }
  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) {
    return Fail(withReason("could not build polygons"), error);
  }
  if (pmesh->npolys == 0) return Fail("no walkable area is left after the obstacles", error);
  std::unique_ptr<rcPolyMeshDetail, DetailDeleter> detail(rcAllocPolyMeshDetail());
  if (!detail || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                        cfg.detailSampleMaxError, *detail)) {
    return Fail(withReason("could not build the detail mesh"), error);
  }
  chf.reset();
  contours.reset();

  for (int i = 0; i < pmesh->npolys; ++i) {
    const bool walkable = pmesh->areas[i] == RC_WALKABLE_AREA;
    pmesh->areas[i] = 0;
    pmesh->flags[i] = walkable ? kNavPolyWalk : 0;
  }

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = detail->meshes;
  params.detailVerts = detail->verts;
  params.detailVertsCount = detail->nverts;
  params.detailTris = detail->tris;
  params.detailTriCount = detail->ntris;
  params.walkableHeight = agent.height;
  params.walkableRadius = agent.radius;
  params.walkableClimb = agent.maxClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* navData = nullptr;
  int navDataSize = 0;
  if (!dtCreateNavMeshData(&params, &navData, &navDataSize)) {
    return Fail("Detour refused the polygon mesh (" + std::to_string(pmesh->nverts) +
                    " vertices, " + std::to_string(pmesh->npolys) + " polygons)",
                error);
  }
  auto data = std::make_unique<NavMeshData>();
  data->mesh.reset(dtAllocNavMesh());
  if (!data->mesh) {
    dtFree(navData);
    return Fail("could not allocate the navmesh", error);
  }
  if (dtStatusFailed(data->mesh->init(navData, navDataSize, DT_TILE_FREE_DATA))) {
    dtFree(navData);
    return Fail("could not initialise the navmesh", error);
  }
  data->filter.setIncludeFlags(kNavPolyWalk);
  data->filter.setExcludeFlags(0);
  return std::unique_ptr<NavMesh>(new NavMesh(std::move(data), agent));
}

}  // namespace tov
