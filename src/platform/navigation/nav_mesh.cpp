/*
 * Answers questions about a Detour navigation mesh (nearest point, path, ray, connectivity,
 * triangles) and converts the mesh to and from bytes. A search checks its input, borrows a query
 * object from a mutex-guarded pool, snaps its points to polygons with NearestOnMesh and hands
 * those polygons to Detour; the lease returns the query when it goes out of scope. The filter set
 * up in FromBytes decides which polygons the searches may use. Connected runs no path search: it
 * compares piece labels that are computed once, on its first use, so mesh and filter must not
 * change after that.
 */
#include "platform/navigation/nav_mesh.h"

#include <DetourCommon.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/core/log.h"
#include "platform/navigation/nav_mesh_data.h"
#include "platform/navigation/nav_tile_format.h"

namespace tov {

namespace {

// A route that needs more polygons than this is cut off and reported as Partial.
constexpr int kMaxPathPolys = 1024;
constexpr int kMaxPathCorners = 256;

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Keeps the polygon whose closest point is nearest in straight-line distance. Detour's
// own findNearestPoly counts a point hovering over a polygon as on it, which would let a
// point far above the floor pass a small radius.
class NearestPolyQuery : public dtPolyQuery {
 public:
  // Keeps a reference and a pointer, so the query and the point's array must outlive this object.
  NearestPolyQuery(const dtNavMeshQuery& query, const float* point)
      : query_(query), point_(point) {}

  // Detour delivers the polygons in batches and may call this several times for one search, so the
  // best result is carried over between calls. On a tie the first polygon stays.
  void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      float closest[3];
      if (dtStatusFailed(query_.closestPointOnPoly(refs[i], point_, closest, nullptr))) continue;
      const float d2 = dtVdistSqr(closest, point_);
      if (d2 < bestDistSqr) {
        bestDistSqr = d2;
        bestRef = refs[i];
        dtVcopy(best, closest);
      }
    }
  }

  // Any measurable polygon beats this start value. If none is delivered, bestRef stays 0, which
  // NearestOnMesh takes as a miss.
  float bestDistSqr = FLT_MAX;
  dtPolyRef bestRef = 0;
  float best[3] = {0, 0, 0};

 private:
  const dtNavMeshQuery& query_;
  const float* point_;
};

}  // namespace

// kNavQueryNodes limits how many nodes one search can open. A path search that runs out of them
// returns the best partial route it has found so far.
DtQueryPtr MakeNavQuery(const dtNavMesh& mesh) {
  DtQueryPtr query(dtAllocNavMeshQuery());
  if (!query || dtStatusFailed(query->init(&mesh, kNavQueryNodes))) {
    Debug::Log("NavMesh: could not create a query object");
    return nullptr;
  }
  return query;
}

NavMeshData::Lease::~Lease() {
  // A lease without a query returns nothing, which keeps null pointers out of the pool.
  if (!query_) return;
  std::lock_guard<std::mutex> lock(owner_.poolMutex);
  owner_.pool.push_back(std::move(query_));
}

NavMeshData::Lease NavMeshData::Borrow() {
  {
    // The lock covers only the pool itself. A new query is created after the block ends, so other
    // threads do not wait for its allocation. Since queries are created only when the pool is
    // empty, it grows to about as many as were in use at once.
    std::lock_guard<std::mutex> lock(poolMutex);
    if (!pool.empty()) {
      DtQueryPtr query = std::move(pool.back());
      pool.pop_back();
      return Lease(*this, std::move(query));
    }
  }
  return Lease(*this, MakeNavQuery(*mesh));
}

// The box selects polygons by their bounds, and the closest point is then measured on the polygon
// itself, so the result can lie outside the box. Callers that need a strict distance have to check
// it themselves.
std::optional<glm::vec3> NearestOnMesh(const dtNavMeshQuery& query, const dtQueryFilter& filter,
                                       glm::vec3 point, glm::vec3 halfExtents, dtPolyRef* ref) {
  // Cleared first so that a miss leaves 0 and not the caller's old value.
  if (ref) *ref = 0;
  const float center[3] = {point.x, point.y, point.z};
  const float extents[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
  NearestPolyQuery nearest(query, center);
  if (dtStatusFailed(query.queryPolygons(center, extents, &filter, &nearest)) || !nearest.bestRef) {
    return std::nullopt;
  }
  if (ref) *ref = nearest.bestRef;
  return glm::vec3(nearest.best[0], nearest.best[1], nearest.best[2]);
}

std::vector<std::uint8_t> NavMesh::ToBytes() const {
  const dtNavMesh& mesh = *data_->mesh;
  // Only tile 0 is saved, which matches FromBytes, where the mesh is set up from a single tile.
  // Without tile data an empty span is passed on.
  const dtMeshTile* tile = mesh.getTile(0);
  const std::size_t size = tile && tile->data ? static_cast<std::size_t>(tile->dataSize) : 0;
  return SaveNavMesh(agent_, {tile ? tile->data : nullptr, size});
}

std::unique_ptr<NavMesh> NavMesh::FromBytes(std::span<const std::uint8_t> bytes,
                                            std::string* error) {
  if (error) error->clear();
  const auto refuse = [error](const std::string& why) {
    if (error) *error = why;
    return nullptr;
  };
  // The bytes are parsed and checked before anything is allocated for Detour, and a refusal passes
  // the reader's message on to the caller.
  Result<NavSavedMesh> saved = ReadSavedNavMesh(bytes);
  if (!saved) return refuse(saved.error());
  const std::vector<std::uint8_t>& tile = saved.value().tile;
  // Detour takes the buffer over (and frees it with dtFree).
  auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
  if (!copy) return refuse("out of memory");
  std::memcpy(copy, tile.data(), tile.size());
  auto data = std::make_unique<NavMeshData>();
  data->mesh.reset(dtAllocNavMesh());
  if (!data->mesh ||
      dtStatusFailed(data->mesh->init(copy, static_cast<int>(tile.size()), DT_TILE_FREE_DATA))) {
    // The mesh owns the buffer only after init has succeeded. On both failures it still belongs to
    // this function.
    dtFree(copy);
    return refuse("Detour could not take the tile");
  }
  // A polygon needs the walk flag to be used by a search. NavCrowdBackend::Create copies this
  // filter into the crowd, so both follow the same rule.
  data->filter.setIncludeFlags(kNavPolyWalk);
  data->filter.setExcludeFlags(0);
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
  NavMeshData::Lease query = data_->Borrow();
  if (!query) return std::nullopt;
  // With a maxDistance of 0 the search box would be flat and rounding could reject a point lying
  // on the mesh, so a tenth of a millimetre is allowed at least.
  const float reach = std::max(maxDistance, 1e-4f);
  std::optional<glm::vec3> hit =
      NearestOnMesh(*query.get(), data_->filter, point, glm::vec3(reach), nullptr);
  // The box reaches further than the radius at its corners: with a reach of 1, a hit offset by 0.9
  // in both x and z is about 1.27 away and is refused.
  if (!hit || glm::distance(*hit, point) > reach) return std::nullopt;
  return hit;
}

// Works in two stages: findPath gives a chain of polygons, then findStraightPath pulls a line
// tight through it and yields the corners. Each early return leaves the path without corners.
NavPath NavMesh::CalculatePath(glm::vec3 from, glm::vec3 to) const {
  NavPath path;
  if (!Finite(from) || !Finite(to)) {
    Debug::Log("NavMesh: CalculatePath with a non-finite point");
    return path;
  }
  NavMeshData::Lease lease = data_->Borrow();
  if (!lease) return path;
  const dtNavMeshQuery& query = *lease.get();
  dtPolyRef startRef = 0;
  dtPolyRef endRef = 0;
  const std::optional<glm::vec3> start =
      NearestOnMesh(query, data_->filter, from, kNavSnapHalfExtents, &startRef);
  const std::optional<glm::vec3> end =
      NearestOnMesh(query, data_->filter, to, kNavSnapHalfExtents, &endRef);
  if (!start || !end) return path;

  const float s[3] = {start->x, start->y, start->z};
  float e[3] = {end->x, end->y, end->z};
  dtPolyRef polys[kMaxPathPolys];
  int polyCount = 0;
  const dtStatus status = lease.get()->findPath(startRef, endRef, s, e, &data_->filter, polys,
                                                &polyCount, kMaxPathPolys);
  if (dtStatusFailed(status) || polyCount == 0) return path;
  // Comparing the last polygon also catches a chain that filled the buffer, which Detour reports
  // as a success.
  const bool partial = dtStatusDetail(status, DT_PARTIAL_RESULT) || polys[polyCount - 1] != endRef;
  if (partial) {
    float closest[3];
    if (dtStatusFailed(query.closestPointOnPoly(polys[polyCount - 1], e, closest, nullptr)))
      return path;
    // The goal is replaced by the closest point on the last polygon reached, so the corners end
    // where an agent can actually stand.
    dtVcopy(e, closest);
  }

  float corners[kMaxPathCorners * 3];
  int cornerCount = 0;
  if (dtStatusFailed(query.findStraightPath(s, e, polys, polyCount, corners, nullptr, nullptr,
                                            &cornerCount, kMaxPathCorners)) ||
      cornerCount == 0) {
    return path;
  }
  path.corners.reserve(static_cast<std::size_t>(cornerCount));
  for (int i = 0; i < cornerCount; ++i) {
    path.corners.emplace_back(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]);
  }
  // A full corner buffer cannot be told from a path that was cut off, so 256 corners count as
  // Partial while 255 can still be Complete.
  path.status =
      partial || cornerCount == kMaxPathCorners ? NavPathStatus::Partial : NavPathStatus::Complete;
  return path;
}

// Runs a full path search and shares its limits, so a very long route can be false here although
// Connected is true for the same points.
bool NavMesh::IsReachable(glm::vec3 from, glm::vec3 to) const {
  return CalculatePath(from, to).status == NavPathStatus::Complete;
}

namespace {
// The flag test of the query filter (Detour keeps its own out of line and unexported).
bool Walkable(const dtQueryFilter& filter, const dtPoly& poly) {
  // Has to match the test the searches apply, or the pieces would join polygons that no path may
  // cross.
  return (poly.flags & filter.getIncludeFlags()) != 0 &&
         (poly.flags & filter.getExcludeFlags()) == 0;
}
}  // namespace

// Gives each walkable polygon the number of the connected piece it belongs to. It writes tileBase
// and pieces without a lock and relies on the call_once in Connected.
void NavMeshData::FindPieces() {
  const dtNavMesh& m = *mesh;
  // Running totals that turn a tile and polygon number into one flat index. Tiles with 3, 0 and 5
  // polygons give 0, 3, 3, 8, so polygon 2 of the third tile has index 5. The extra last entry is
  // the total.
  tileBase.assign(static_cast<std::size_t>(m.getMaxTiles()) + 1, 0);
  for (int t = 0; t < m.getMaxTiles(); ++t) {
    const dtMeshTile* tile = m.getTile(t);
    const int polys = tile && tile->header ? tile->header->polyCount : 0;
    tileBase[static_cast<std::size_t>(t) + 1] = tileBase[static_cast<std::size_t>(t)] + polys;
  }
  // -1 means not labelled yet, and it remains for polygons the filter rejects.
  pieces.assign(static_cast<std::size_t>(tileBase.back()), -1);
  int next = 0;
  std::vector<dtPolyRef> stack;
  for (int t = 0; t < m.getMaxTiles(); ++t) {
    const dtMeshTile* tile = m.getTile(t);
    if (!tile || !tile->header) continue;
    const dtPolyRef base = m.getPolyRefBase(tile);
    for (int p = 0; p < tile->header->polyCount; ++p) {
      // The polygon number occupies the lowest bits of a reference, so it can be combined with the
      // tile's base.
      const dtPolyRef seed = base | static_cast<dtPolyRef>(p);
      if (!Walkable(filter, tile->polys[p]) ||
          pieces[static_cast<std::size_t>(tileBase[static_cast<std::size_t>(t)] + p)] >= 0)
        continue;
      // Flood the piece over the polygons' links, as a path search would walk them.
      pieces[static_cast<std::size_t>(tileBase[static_cast<std::size_t>(t)] + p)] = next;
      stack.assign(1, seed);
      while (!stack.empty()) {
        const dtPolyRef ref = stack.back();
        stack.pop_back();
        const dtMeshTile* rt = nullptr;
        const dtPoly* rp = nullptr;
        // This variant does not validate the reference. The stack holds only the seed and
        // neighbours that passed getTileAndPolyByRef below.
        m.getTileAndPolyByRefUnsafe(ref, &rt, &rp);
        for (unsigned int l = rp->firstLink; l != DT_NULL_LINK; l = rt->links[l].next) {
          const dtPolyRef n = rt->links[l].ref;
          const dtMeshTile* nt = nullptr;
          const dtPoly* np = nullptr;
          if (!n || dtStatusFailed(m.getTileAndPolyByRef(n, &nt, &np)) || !Walkable(filter, *np))
            continue;
          const int slot = PieceOf(n);
          if (slot < 0 || pieces[static_cast<std::size_t>(slot)] >= 0) continue;
          // Labelled before it is pushed, so a polygon reached from several neighbours enters the
          // stack only once and the flood ends.
          pieces[static_cast<std::size_t>(slot)] = next;
          stack.push_back(n);
        }
      }
      ++next;
    }
  }
}

// Index of `ref` into `pieces` (not its piece), -1 for a reference the mesh does not have.
int NavMeshData::PieceOf(dtPolyRef ref) const {
  unsigned int salt = 0, tile = 0, poly = 0;
  mesh->decodePolyId(ref, salt, tile, poly);
  // tileBase has one entry more than there are tiles, so tile + 1 must be a valid index too.
  // Reference 0 would decode to the first polygon of tile 0, so callers have to drop it
  // beforehand.
  if (tile + 1 >= tileBase.size()) return -1;
  const int slot = tileBase[tile] + static_cast<int>(poly);
  return slot < tileBase[tile + 1] ? slot : -1;
}

bool NavMesh::Connected(glm::vec3 from, glm::vec3 to) const {
  if (!Finite(from) || !Finite(to)) {
    Debug::Log("NavMesh: Connected with a non-finite point");
    return false;
  }
  // The first caller pays for the labelling and concurrent callers wait for it. Afterwards the
  // labels are only read, so they need no lock.
  std::call_once(data_->piecesOnce, [this] { data_->FindPieces(); });
  NavMeshData::Lease lease = data_->Borrow();
  if (!lease) return false;
  dtPolyRef a = 0, b = 0;
  if (!NearestOnMesh(*lease.get(), data_->filter, from, kNavSnapHalfExtents, &a) ||
      !NearestOnMesh(*lease.get(), data_->filter, to, kNavSnapHalfExtents, &b))
    return false;
  const int sa = data_->PieceOf(a), sb = data_->PieceOf(b);
  // Snapping returns only polygons that pass the filter, and those all have a label, so two
  // unlabelled polygons cannot match as -1.
  return sa >= 0 && sb >= 0 &&
         data_->pieces[static_cast<std::size_t>(sa)] == data_->pieces[static_cast<std::size_t>(sb)];
}

// Bad input, a start away from the mesh and a failed search are reported as a hit, so a caller
// takes the way as blocked.
NavRaycastHit NavMesh::Raycast(glm::vec3 from, glm::vec3 to) const {
  NavRaycastHit result;
  result.position = from;
  if (!Finite(from) || !Finite(to)) {
    Debug::Log("NavMesh: Raycast with a non-finite point");
    result.hit = true;
    return result;
  }
  NavMeshData::Lease lease = data_->Borrow();
  if (!lease) return result;
  const dtNavMeshQuery& query = *lease.get();
  dtPolyRef startRef = 0;
  const std::optional<glm::vec3> start =
      NearestOnMesh(query, data_->filter, from, kNavSnapHalfExtents, &startRef);
  if (!start) {
    result.hit = true;
    return result;
  }
  const float s[3] = {start->x, start->y, start->z};
  const float e[3] = {to.x, to.y, to.z};
  float t = 0.0f;
  float normal[3] = {0, 0, 0};
  dtPolyRef polys[kMaxPathPolys];
  int polyCount = 0;
  // Detour follows the ray across the polygons in the xz plane and ignores the height of the end
  // point. t becomes FLT_MAX if the end is reached, otherwise the fraction of the way to the wall.
  if (dtStatusFailed(query.raycast(startRef, s, e, &data_->filter, &t, normal, polys, &polyCount,
                                   kMaxPathPolys))) {
    result.hit = true;
    result.position = *start;
    return result;
  }
  // Distances are measured in xz only. From (0,0,0) to (4,3,3) the length is 5, so t = 0.5 gives a
  // distance of 2.5 and the point (2,1.5,1.5) before its height is corrected.
  const glm::vec2 flat(to.x - start->x, to.z - start->z);
  if (t == FLT_MAX) {
    result.position = to;
    result.distance = glm::length(flat);
    // The ray's end lies on the mesh: give it the mesh's height there.
    float h = 0.0f;
    if (polyCount > 0 && dtStatusSucceed(query.getPolyHeight(polys[polyCount - 1], e, &h))) {
      result.position.y = h;
    }
    return result;
  }
  result.hit = true;
  result.position = *start + (to - *start) * t;
  result.distance = glm::length(flat) * t;
  result.normal = glm::vec3(normal[0], normal[1], normal[2]);
  float h = 0.0f;
  const float p[3] = {result.position.x, result.position.y, result.position.z};
  // The interpolated height lies on the straight line to the target, not on the floor, so the last
  // polygon's height replaces it. If the lookup fails, the interpolated one stays.
  if (polyCount > 0 && dtStatusSucceed(query.getPolyHeight(polys[polyCount - 1], p, &h))) {
    result.position.y = h;
  }
  return result;
}

// Counts the polygons the filter rejects as well. Tile slots without a header are unused.
int NavMesh::PolygonCount() const {
  const dtNavMesh& mesh = *data_->mesh;
  int count = 0;
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    if (tile && tile->header) count += tile->header->polyCount;
  }
  return count;
}

std::vector<glm::vec3> NavMesh::Triangles() const {
  std::vector<glm::vec3> out;
  const dtNavMesh& mesh = *data_->mesh;
  for (int ti = 0; ti < mesh.getMaxTiles(); ++ti) {
    const dtMeshTile* tile = mesh.getTile(ti);
    if (!tile || !tile->header) continue;
    // Passes pointers into the tile and copies none of its arrays; the triangles are added to the
    // same vector, tile after tile.
    AppendNavTileTriangles({tile->header, tile->verts, tile->polys, tile->detailMeshes,
                            tile->detailVerts, tile->detailTris},
                           &out);
  }
  return out;
}

}  // namespace tov
