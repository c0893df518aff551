#pragma once
// Inside of NavMesh, shared by the .cpp files of this folder only (Detour types).
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <glm/glm.hpp>

namespace tov {

// Polygon flags we set on every walkable polygon (Recast leaves them 0 and the default
// filter would then reject everything).
inline constexpr unsigned short kNavPolyWalk = 0x01;

// Version of what NavMesh::Build makes from an input: bump it when a change of the build
// code changes the mesh, so meshes kept in cache files are built again.
inline constexpr std::uint32_t kNavBuildVersion = 1;

// Search nodes per query object; enough for a complete A* over a single-tile map mesh.
inline constexpr int kNavQueryNodes = 4096;

struct DtNavMeshDeleter {
  void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
};
struct DtQueryDeleter {
  void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
};
using DtQueryPtr = std::unique_ptr<dtNavMeshQuery, DtQueryDeleter>;

// Makes a query object for `mesh`; null (logged) if Detour cannot allocate it.
DtQueryPtr MakeNavQuery(const dtNavMesh& mesh);

struct NavMeshData {
  std::unique_ptr<dtNavMesh, DtNavMeshDeleter> mesh;
  dtQueryFilter filter;  // walk flag included, nothing excluded

  // Search objects are not thread-safe: each query call borrows one from here.
  class Lease {
   public:
    Lease(NavMeshData& owner, DtQueryPtr query) : owner_(owner), query_(std::move(query)) {}
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    dtNavMeshQuery* get() const { return query_.get(); }
    explicit operator bool() const { return query_ != nullptr; }

   private:
    NavMeshData& owner_;
    DtQueryPtr query_;
  };
  Lease Borrow();

  std::mutex poolMutex;
  std::vector<DtQueryPtr> pool;

  // Connected piece of each walkable polygon, numbered from 0 (-1: not walkable), indexed by
  // tileBase[tile] + polygon; filled once, on first use.
  std::once_flag piecesOnce;
  std::vector<int> tileBase;
  std::vector<int> pieces;
  void FindPieces();
  int PieceOf(dtPolyRef ref) const;
};

// The point of the mesh nearest to `point` (straight-line distance) among the polygons
// overlapping the box `point` +- `halfExtents`; its polygon goes to `ref`.
std::optional<glm::vec3> NearestOnMesh(const dtNavMeshQuery& query, const dtQueryFilter& filter,
                                       glm::vec3 point, glm::vec3 halfExtents, dtPolyRef* ref);

}  // namespace tov
