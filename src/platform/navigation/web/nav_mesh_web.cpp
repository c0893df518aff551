// NavMesh on the web: the same Recast build and Detour queries as the desktop build, run
// by the recast-navigation WebAssembly module through recast_bridge.js. The tile's bytes
// stay on this side too, so the mesh's shape (bytes, polygons, triangles, pieces) is read
// here without crossing over.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/core/log.h"
#include "platform/navigation/nav_build_input.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_tile_format.h"
#include "platform/navigation/web/nav_web.h"

namespace tov {

namespace {

// Must equal the flag the build sets on walkable polygons, or FindPieces would number none of
// them.
constexpr unsigned short kNavPolyWalk = 0x01;
// A path that fills this buffer is reported as Partial, since its end may have been cut off.
constexpr int kMaxPathCorners = 256;

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Logs the reason and passes it on, so Build can return the result directly on each failure.
std::unique_ptr<NavMesh> Fail(const std::string& why, std::string* error) {
  Debug::Log("NavMesh: build failed: " + why);
  if (error) *error = why;
  return nullptr;
}

// Hands `tile` to the module; null when it refuses it.
std::unique_ptr<NavMeshData> Open(std::vector<std::uint8_t> tile) {
  auto data = std::make_unique<NavMeshData>();
  // The bytes are moved into the data object only after the module has accepted them, so an object
  // returned from here has both a valid id and its tile.
  data->id = tov_nav_open(tile.data(), static_cast<int>(tile.size()));
  if (!data->id) return nullptr;
  data->tile = std::move(tile);
  return data;
}

}  // namespace

// Finds the nearest mesh point within the box point +- half. The polygon index serves the piece
// lookup on this side, while the ref is what the module's own calls take.
std::optional<NavSnap> NavNearest(const NavMeshData& data, glm::vec3 point, glm::vec3 half) {
  float out[3];
  int poly = -1;
  std::uint32_t ref = 0;
  if (!tov_nav_nearest(data.id, &point.x, &half.x, out, &poly, &ref)) return std::nullopt;
  return NavSnap{{out[0], out[1], out[2]}, poly, ref};
}

// Plans the grid and triangle lists, sends them to the module in a single call, copies the tile it
// returns and opens that tile as a mesh. Every failure comes back as null with a reason in error,
// which is cleared at the start so that an old message cannot remain after a success.
std::unique_ptr<NavMesh> NavMesh::Build(const NavMeshBuildInput& input, std::string* error) {
  if (error) error->clear();
  NavBuildPlan plan;
  std::string why;
  if (!PlanNavBuild(input, &plan, &why)) return Fail(why, error);
  const NavGrid& g = plan.grid;
  // The module receives these by position, so the order must match what the bridge reads. Whole
  // numbers travel as floats.
  const float cfg[26] = {g.cs,
                         g.ch,
                         g.walkableSlopeAngle,
                         static_cast<float>(g.walkableHeight),
                         static_cast<float>(g.walkableClimb),
                         static_cast<float>(g.walkableRadius),
                         static_cast<float>(g.maxEdgeLen),
                         g.maxSimplificationError,
                         static_cast<float>(g.minRegionArea),
                         static_cast<float>(g.mergeRegionArea),
                         static_cast<float>(g.maxVertsPerPoly),
                         g.detailSampleDist,
                         g.detailSampleMaxError,
                         g.bmin[0],
                         g.bmin[1],
                         g.bmin[2],
                         g.bmax[0],
                         g.bmax[1],
                         g.bmax[2],
                         static_cast<float>(g.width),
                         static_cast<float>(g.height),
                         plan.agent.height,
                         plan.agent.radius,
                         plan.agent.maxClimb,
                         0.0f,
                         0.0f};
  // Every obstacle in one list, so that they cross over in a single copy.
  NavSoup obstacles;
  // Marks where each obstacle's triangles begin, with one extra entry for the end. Obstacles of 12
  // and 2 triangles give 0, 12, 14, so the module can still treat each one separately.
  std::vector<int> triStart{0};
  for (const NavSoup& o : plan.obstacles) {
    // Taken before the vertices are added, so that this obstacle's indices can be shifted to their
    // place in the joint list.
    const int base = obstacles.VertexCount();
    obstacles.verts.insert(obstacles.verts.end(), o.verts.begin(), o.verts.end());
    for (int index : o.tris) obstacles.tris.push_back(base + index);
    triStart.push_back(obstacles.TriangleCount());
  }
  int size = 0;
  char reason[512] = {0};
  std::uint8_t* bytes =
      tov_nav_build(cfg, plan.floors.verts.data(), plan.floors.VertexCount(),
                    plan.floors.tris.data(), plan.floors.TriangleCount(), obstacles.verts.data(),
                    obstacles.VertexCount(), obstacles.tris.data(), triStart.data(),
                    static_cast<int>(plan.obstacles.size()), &size, reason, sizeof(reason));
  if (!bytes) return Fail(reason, error);
  // The returned buffer belongs to this side: it is copied into a vector and then released with
  // free.
  std::vector<std::uint8_t> tile(bytes, bytes + size);
  std::free(bytes);
  std::unique_ptr<NavMeshData> data = Open(std::move(tile));
  if (!data) return Fail("could not initialise the navmesh", error);
  return std::unique_ptr<NavMesh>(new NavMesh(std::move(data), plan.agent));
}

std::vector<std::uint8_t> NavMesh::ToBytes() const { return SaveNavMesh(agent_, data_->tile); }

std::unique_ptr<NavMesh> NavMesh::FromBytes(std::span<const std::uint8_t> bytes,
                                            std::string* error) {
  if (error) error->clear();
  // All checks on the bytes happen here, before the module sees the tile.
  Result<NavSavedMesh> saved = ReadSavedNavMesh(bytes);
  if (!saved) {
    if (error) *error = saved.error();
    return nullptr;
  }
  // Only the tile is moved out; the agent settings in saved are still read below.
  std::unique_ptr<NavMeshData> data = Open(std::move(saved.value().tile));
  if (!data) {
    if (error) *error = "Detour could not take the tile";
    return nullptr;
  }
  return std::unique_ptr<NavMesh>(new NavMesh(std::move(data), saved.value().agent));
}

NavMesh::NavMesh(std::unique_ptr<NavMeshData> data, NavAgentSettings agent)
    : data_(std::move(data)), agent_(agent) {}

NavMesh::~NavMesh() = default;

std::optional<glm::vec3> NavMesh::SamplePosition(glm::vec3 point, float maxDistance) const {
  if (!Finite(point) || !std::isfinite(maxDistance) || maxDistance < 0.0f) {
    Debug::Log("NavMesh: SamplePosition with a non-finite point or a bad distance");
    return std::nullopt;
  }
  // A distance of 0 still searches a tiny box, so a point lying on the mesh can be found.
  const float reach = std::max(maxDistance, 1e-4f);
  const std::optional<NavSnap> hit = NavNearest(*data_, point, glm::vec3(reach));
  // The box reaches further at its corners than the distance allows: with reach 1 a corner is
  // about 1.73 away. This check turns the box into a sphere.
  if (!hit || glm::distance(hit->point, point) > reach) return std::nullopt;
  return hit->point;
}

NavPath NavMesh::CalculatePath(glm::vec3 from, glm::vec3 to) const {
  NavPath path;
  if (!Finite(from) || !Finite(to)) {
    Debug::Log("NavMesh: CalculatePath with a non-finite point");
    return path;
  }
  float corners[kMaxPathCorners * 3];
  int partial = 0;
  const int count = tov_nav_path(data_->id, &from.x, &to.x, &kNavSnapHalfExtents.x, corners,
                                 kMaxPathCorners, &partial);
  // The path still has its initial status here, so a failed search returns Invalid with no
  // corners.
  if (count <= 0) return path;
  path.corners.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    path.corners.emplace_back(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]);
  }
  path.status =
      partial || count == kMaxPathCorners ? NavPathStatus::Partial : NavPathStatus::Complete;
  return path;
}

bool NavMesh::IsReachable(glm::vec3 from, glm::vec3 to) const {
  // Runs the full path search, so a route that is cut off at the corner limit counts as not
  // reachable.
  return CalculatePath(from, to).status == NavPathStatus::Complete;
}

// Pieces follow the polygons' inner edges, which is what Detour links within a tile.
void NavMeshData::FindPieces() {
  // Flood fill: each walkable polygon without a number starts a new piece, and the stack spreads
  // that number across shared edges until no neighbour is left.
  const NavTileView v = View();
  const int count = v.header->polyCount;
  pieces.assign(static_cast<std::size_t>(count), -1);
  auto walkable = [&v](int p) { return (v.polys[p].flags & kNavPolyWalk) != 0; };
  int next = 0;
  std::vector<int> stack;
  for (int p = 0; p < count; ++p) {
    if (!walkable(p) || pieces[static_cast<std::size_t>(p)] >= 0) continue;
    pieces[static_cast<std::size_t>(p)] = next;
    stack.assign(1, p);
    while (!stack.empty()) {
      const dtPoly& poly = v.polys[stack.back()];
      stack.pop_back();
      for (int j = 0; j < poly.vertCount; ++j) {
        const unsigned short nei = poly.neis[j];
        // 0 means no neighbour, and DT_EXT_LINK marks an edge towards another tile. Other values
        // are the neighbour's index plus one, so 5 stands for polygon 4.
        if (nei == 0 || (nei & DT_EXT_LINK)) continue;
        const int q = nei - 1;
        // The index is tested against count first, because the lines after it use it to read both
        // arrays.
        if (q >= count || !walkable(q) || pieces[static_cast<std::size_t>(q)] >= 0) continue;
        // Numbered when pushed, not when popped, so no polygon enters the stack twice.
        pieces[static_cast<std::size_t>(q)] = next;
        stack.push_back(q);
      }
    }
    ++next;
  }
}

bool NavMesh::Connected(glm::vec3 from, glm::vec3 to) const {
  if (!Finite(from) || !Finite(to)) {
    Debug::Log("NavMesh: Connected with a non-finite point");
    return false;
  }
  // Threads that arrive during the first call wait until the pieces are filled; after that the
  // list is only read, so no lock is needed.
  std::call_once(data_->piecesOnce, [this] { data_->FindPieces(); });
  const std::optional<NavSnap> a = NavNearest(*data_, from, kNavSnapHalfExtents);
  const std::optional<NavSnap> b = NavNearest(*data_, to, kNavSnapHalfExtents);
  if (!a || !b) return false;
  const auto n = static_cast<int>(data_->pieces.size());
  if (a->poly < 0 || a->poly >= n || b->poly < 0 || b->poly >= n) return false;
  const int pa = data_->pieces[static_cast<std::size_t>(a->poly)];
  // The first test rejects polygons that are not walkable, since two of them would otherwise match
  // at -1.
  return pa >= 0 && pa == data_->pieces[static_cast<std::size_t>(b->poly)];
}

NavRaycastHit NavMesh::Raycast(glm::vec3 from, glm::vec3 to) const {
  NavRaycastHit result;
  result.position = from;
  if (!Finite(from) || !Finite(to)) {
    Debug::Log("NavMesh: Raycast with a non-finite point");
    // Bad input counts as blocked at once, with zero distance, so a caller does not take the way
    // as clear.
    result.hit = true;
    return result;
  }
  // t, the edge's normal, the snapped start, the mesh height where the ray stopped.
  float out[8];
  const int outcome = tov_nav_raycast(data_->id, &from.x, &to.x, &kNavSnapHalfExtents.x, out);
  // A negative outcome is handled like bad input: blocked at the unsnapped starting point.
  if (outcome < 0) {
    result.hit = true;
    return result;
  }
  const glm::vec3 start(out[4], out[5], out[6]);
  // Blocked right at the start: the position is the snapped point and the distance stays 0.
  if (outcome == 2) {
    result.hit = true;
    result.position = start;
    return result;
  }
  // Measured from the snapped start and without height, so the distance stays horizontal on slopes
  // too.
  const glm::vec2 flat(to.x - start.x, to.z - start.z);
  if (outcome == 0) {
    result.position = to;
    result.distance = glm::length(flat);
  } else {
    const float t = out[0];
    result.hit = true;
    // t is the fraction of the way covered. From (0, 0, 0) to (10, 2, 0) with t 0.25, the ray
    // stops at (2.5, 0.5, 0) after a distance of 2.5.
    result.position = start + (to - start) * t;
    result.distance = glm::length(flat) * t;
    result.normal = glm::vec3(out[1], out[2], out[3]);
  }
  // The height so far comes from the straight line or the requested end; the mesh's own height
  // replaces it where the module found one.
  if (std::isfinite(out[7])) result.position.y = out[7];
  return result;
}

int NavMesh::PolygonCount() const { return data_->View().header->polyCount; }

std::vector<glm::vec3> NavMesh::Triangles() const {
  std::vector<glm::vec3> out;
  // Reads the bytes kept on this side, so the result is a plain list with three points in a row
  // for each triangle.
  AppendNavTileTriangles(data_->View(), &out);
  return out;
}

}  // namespace tov
