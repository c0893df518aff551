// NavMesh::Build: Recast voxelises floors and obstacles into one heightfield, Detour turns
// the resulting polygon mesh into a single-tile navmesh.
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/navigation/nav_build_input.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_data.h"

namespace tov {

namespace {

// Collects Recast's error messages so a failed build can say why.
class BuildContext : public rcContext {
 public:
  // Passing true switches Recast's logging on; with it off, doLog would not be called and errors
  // would stay empty.
  BuildContext() : rcContext(true) {}
  std::string errors;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category != RC_LOG_ERROR) return;
    if (!errors.empty()) errors += "; ";
    // The length is clamped because a negative one would turn into a huge size in the cast.
    errors.append(msg, static_cast<std::size_t>(std::max(len, 0)));
  }
};

// Recast objects come from rcAlloc functions and have to go back through the matching rcFree
// function, not delete. These deleters let every early return below release what was built so far.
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

// Adds one obstacle to `solid` as non-walkable columns: in every cell it touches, from
// its lowest to its highest rasterised point. Rasterising the surface alone would leave a
// hollow inside a closed prop, where Recast would happily find floor.
bool AddObstacleColumns(BuildContext* ctx, const NavSoup& obstacle, const rcConfig& cfg,
                        rcHeightfield* solid) {
  // An obstacle without triangles is no failure: true means the build may go on, false ends it.
  if (obstacle.tris.empty()) return true;
  float omin[3];
  float omax[3];
  rcCalcBounds(obstacle.verts.data(), obstacle.VertexCount(), omin, omax);
  // The obstacle's bounds become a half-open range of cells, clipped to the grid. Floor and ceil
  // widen it to cells touched only in part: with bmin 0 and cells of 0.25, an obstacle from 1.1 to
  // 1.9 gives floor(4.4) = 4 and ceil(7.6) = 8, so cells 4 to 7.
  const int x0 = std::max(0, static_cast<int>(std::floor((omin[0] - cfg.bmin[0]) / cfg.cs)));
  const int z0 = std::max(0, static_cast<int>(std::floor((omin[2] - cfg.bmin[2]) / cfg.cs)));
  const int x1 = std::min(cfg.width, static_cast<int>(std::ceil((omax[0] - cfg.bmin[0]) / cfg.cs)));
  const int z1 =
      std::min(cfg.height, static_cast<int>(std::ceil((omax[2] - cfg.bmin[2]) / cfg.cs)));
  if (x0 >= x1 || z0 >= z1 || omax[1] < cfg.bmin[1] || omin[1] > cfg.bmax[1]) return true;

  // A scratch field holds this obstacle alone, so the column heights read below cannot pick up
  // floor spans from `solid`. It starts on a cell corner of the main grid and shares its cell
  // sizes and lowest height, so span heights carry over unchanged and x and z need only the
  // offsets x0 and z0.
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
  // Each cell's spans collapse into one, from the lowest bottom to the highest top. A closed box
  // whose bottom face gives span 0 to 1 and whose top face gives 9 to 10 becomes 0 to 10, with no
  // gap left to stand in.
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

// Shared exit for failures: it logs, fills `error` when given and returns null, so a caller can
// return its result directly.
std::unique_ptr<NavMesh> Fail(const std::string& why, std::string* error) {
  Debug::Log("NavMesh: build failed: " + why);
  if (error) *error = why;
  return nullptr;
}

}  // namespace

std::unique_ptr<NavMesh> NavMesh::Build(const NavMeshBuildInput& input, std::string* error) {
  if (error) error->clear();
  NavBuildPlan plan;
  std::string why;
  if (!PlanNavBuild(input, &plan, &why)) return Fail(why, error);
  const NavAgentSettings& agent = plan.agent;
  const NavSoup& floors = plan.floors;
  // Zeroed first, so fields not copied from the plan, such as the tile and border sizes, stay 0:
  // the whole map is one tile with no border.
  rcConfig cfg{};
  const NavGrid& grid = plan.grid;
  cfg.cs = grid.cs;
  cfg.ch = grid.ch;
  cfg.walkableSlopeAngle = grid.walkableSlopeAngle;
  cfg.walkableHeight = grid.walkableHeight;
  cfg.walkableClimb = grid.walkableClimb;
  cfg.walkableRadius = grid.walkableRadius;
  cfg.maxEdgeLen = grid.maxEdgeLen;
  cfg.maxSimplificationError = grid.maxSimplificationError;
  cfg.minRegionArea = grid.minRegionArea;
  cfg.mergeRegionArea = grid.mergeRegionArea;
  cfg.maxVertsPerPoly = grid.maxVertsPerPoly;
  cfg.detailSampleDist = grid.detailSampleDist;
  cfg.detailSampleMaxError = grid.detailSampleMaxError;
  rcVcopy(cfg.bmin, grid.bmin);
  rcVcopy(cfg.bmax, grid.bmax);
  cfg.width = grid.width;
  cfg.height = grid.height;

  BuildContext ctx;
  // Captures ctx by reference, so it sees the errors gathered up to the moment it is called,
  // giving for example "could not build regions (first; second)".
  auto withReason = [&ctx](const std::string& what) {
    return ctx.errors.empty() ? what : what + " (" + ctx.errors + ")";
  };

  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                     cfg.cs, cfg.ch)) {
    return Fail(withReason("could not create the heightfield"), error);
  }
  // All triangles start as non-walkable, and the marking call raises those within the slope limit.
  // Steeper ones are still rasterised: they take up space but offer no ground.
  std::vector<unsigned char> areas(static_cast<std::size_t>(floors.TriangleCount()), RC_NULL_AREA);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, floors.verts.data(), floors.VertexCount(),
                          floors.tris.data(), floors.TriangleCount(), areas.data());
  if (!rcRasterizeTriangles(&ctx, floors.verts.data(), floors.VertexCount(), floors.tris.data(),
                            areas.data(), floors.TriangleCount(), *solid, cfg.walkableClimb)) {
    return Fail(withReason("could not rasterise the floors"), error);
  }
  for (const NavSoup& obstacle : plan.obstacles) {
    if (!AddObstacleColumns(&ctx, obstacle, cfg, solid.get())) {
      return Fail(withReason("could not rasterise an obstacle"), error);
    }
  }

  // The order matters. The first filter can turn a non-walkable span into walkable ground when it
  // lies within climb of a walkable one below, which is how low obstacles become steps. The other
  // two then take away ledges and places without headroom; run earlier, their verdict could be
  // undone by the first.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
  if (!chf ||
      !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
    return Fail(withReason("could not build the compact heightfield"), error);
  }
  // The compact field has its own copy of the open space, so the voxel spans can be freed before
  // the remaining steps allocate more.
  solid.reset();
  // Keeps agent centres at least a radius away from solids and floor edges.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
    return Fail(withReason("could not erode the walkable area"), error);
  }
  // Regions are grown from the distance field, which must therefore exist first, and both must
  // follow the erosion because they work on the area it leaves. The 0 is the border size, needed
  // only where tiles meet.
  if (!rcBuildDistanceField(&ctx, *chf) ||
      !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    return Fail(withReason("could not build regions"), error);
  }
  std::unique_ptr<rcContourSet, ContourDeleter> contours(rcAllocContourSet());
  // The flag limits the splitting of edges longer than maxEdgeLen to those along walls; edges
  // shared by two regions are not split for length.
  if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen,
                                    *contours, RC_CONTOUR_TESS_WALL_EDGES)) {
    return Fail(withReason("could not build contours"), error);
  }
  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) {
    return Fail(withReason("could not build polygons"), error);
  }
  // Checked here to give a clear reason, since Detour would refuse an empty mesh without saying
  // why. Recast does not count this as an error, so there is no message of its own to attach.
  if (pmesh->npolys == 0) return Fail("no walkable area is left after the obstacles", error);
  std::unique_ptr<rcPolyMeshDetail, DetailDeleter> detail(rcAllocPolyMeshDetail());
  if (!detail || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                        cfg.detailSampleMaxError, *detail)) {
    return Fail(withReason("could not build the detail mesh"), error);
  }
  // Not earlier: the detail step above samples surface heights from the compact field.
  chf.reset();
  contours.reset();

  // The area is read before it is overwritten. Detour uses area numbers to look up travel costs,
  // so giving every polygon 0 makes them all cost the same. Walkability moves into the flags
  // instead: a polygon with flags 0 matches no include mask, so the filter set at the end of Build
  // rejects it.
  for (int i = 0; i < pmesh->npolys; ++i) {
    const bool walkable = pmesh->areas[i] == RC_WALKABLE_AREA;
    pmesh->areas[i] = 0;
    pmesh->flags[i] = walkable ? kNavPolyWalk : 0;
  }

  // These params only borrow the arrays of pmesh and detail, which must stay alive until
  // dtCreateNavMeshData has packed them into its own buffer.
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
  // Agent sizes are given here in world units, unlike the cell counts of the same names in cfg.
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
  // navData belongs to this function until init succeeds, so both failure paths free it by hand.
  // DT_TILE_FREE_DATA then hands it to the mesh, which frees it on destruction; freeing it here
  // after that would be a double free.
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
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<NavMesh>(new NavMesh(std::move(data), agent));
}

}  // namespace tov
