#pragma once
// A navigation mesh built once from a map's floors and obstacles, then only read.
//
// Threads: Build is a pure function (no shared state) and may run on any thread. A built
// NavMesh is immutable; every const query may be called from several threads at once
// (each call borrows a search object from a small internal pool). NavCrowd is a separate,
// single-threaded object.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/navigation/nav_types.h"

namespace tov {

struct NavMeshData;  // Detour's mesh and the query pool, defined in the .cpp side

// Answer of the static SamplePosition.
struct NavMeshHit {
  bool hit = false;                 // a mesh point was found within the distance asked
  glm::vec3 position{0.f};          // that point (the query point when nothing was found)
  float distance = kNavNoDistance;  // metres from the query point (infinite when not found)
};

class NavMesh {
 public:
  // Builds the mesh. On failure returns null, logs the reason and, if `error` is given,
  // stores it there. Bad triangles (indices out of range, non-finite vertices) are
  // skipped with a log line rather than failing the whole build.
  static std::unique_ptr<NavMesh> Build(const NavMeshBuildInput& input,
                                        std::string* error = nullptr);

  // The mesh as bytes, to keep it in a file, and back. FromBytes checks what it is given
  // (length, Detour's magic and version, the layout its header announces) before Detour
  // sees it, and returns null with the reason in `error` for anything it cannot take.
  std::vector<std::uint8_t> ToBytes() const;
  static std::unique_ptr<NavMesh> FromBytes(std::span<const std::uint8_t> bytes,
                                            std::string* error = nullptr);

  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // Nearest point of the mesh to `point`, if one lies within `maxDistance` metres
  // (straight-line distance: vertical and horizontal offsets both count).
  std::optional<glm::vec3> SamplePosition(glm::vec3 point, float maxDistance) const;

  // Shortest walkable path as a corner list. Both ends are first snapped onto the mesh
  // (within kNavSnapHalfExtents); the corners start and end at the snapped points.
  NavPath CalculatePath(glm::vec3 from, glm::vec3 to) const;
  bool IsReachable(glm::vec3 from, glm::vec3 to) const;  // CalculatePath is Complete
  // True when both points snap onto the mesh as CalculatePath snaps them and one connected
  // piece of the mesh holds both: a walkable path exists, however long (a path search gives
  // up past its polygon budget). The pieces are found once, on the first call, so asking
  // this for every point of a map costs two nearest-polygon lookups each.
  bool Connected(glm::vec3 from, glm::vec3 to) const;

  // Walks a straight line over the mesh surface from `from` (snapped) toward `to`,
  // stopping at the first edge of the mesh. A start off the mesh reports a hit at once.
  NavRaycastHit Raycast(glm::vec3 from, glm::vec3 to) const;

  // The same questions asked of the active mesh (Navigation::ActiveMesh). With no active
  // mesh nothing is found: false, `hit->hit` false, `path->status` Invalid.
  static bool SamplePosition(glm::vec3 point, NavMeshHit* hit, float maxDistance);
  // True when a path (complete or partial) was found.
  static bool CalculatePath(glm::vec3 from, glm::vec3 to, NavPath* path);

  // Settings the mesh was carved with.
  const NavAgentSettings& Agent() const { return agent_; }
  int PolygonCount() const;
  // Triangles of the mesh surface, three vertices each (debug drawing and checks).
  std::vector<glm::vec3> Triangles() const;

  // For NavCrowd; opaque outside this folder.
  NavMeshData& Data() const { return *data_; }

 private:
  NavMesh(std::unique_ptr<NavMeshData> data, NavAgentSettings agent);

  std::unique_ptr<NavMeshData> data_;
  NavAgentSettings agent_;
};

}  // namespace tov
