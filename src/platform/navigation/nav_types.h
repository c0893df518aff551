#pragma once
// Plain value types of the navigation layer. Units are metres and seconds, y is up.
// Nothing here knows about Recast/Detour: the NavMeshAgent component of the engine wraps
// NavMesh and NavCrowd, which take and return these.
#include <cstdint>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

namespace tov {

// A triangle list: three indices per triangle into `vertices`.
struct NavTriangleMesh {
  std::vector<glm::vec3> vertices;
  std::vector<std::uint32_t> indices;

  // Horizontal rectangle at height `center.y`, `halfX` by `halfZ` around `center`.
  static NavTriangleMesh Quad(glm::vec3 center, float halfX, float halfZ);
  // Append another mesh (indices are rebased).
  void Append(const NavTriangleMesh& other);
};

// A solid box standing in the world, turned about the vertical axis only. A yaw of g
// degrees makes the box's local +z face (sin g, 0, cos g).
struct NavBox {
  glm::vec3 center{0.0f};
  glm::vec3 halfExtents{0.5f};  // metres, each > 0
  float yawDegrees = 0.0f;

  // The 12 triangles of the box's surface.
  NavTriangleMesh ToMesh() const;
  // True when the horizontal point (x, z) lies inside the box's footprint grown by `margin`.
  bool FootprintContains(glm::vec2 xz, float margin = 0.0f) const;
};

// The agent the navmesh is carved for. Every agent moving on the mesh should be at most
// this wide and tall; narrower ones simply keep the same clearance from walls.
struct NavAgentSettings {
  float radius = 0.5f;           // metres, > 0: walkable area keeps this far from solids
  float height = 2.0f;           // metres, > 0: minimum free space above walkable floor
  float maxClimb = 0.4f;         // metres, >= 0: steps up to this height are walkable
  float maxSlopeDegrees = 45.f;  // 0..89
};

struct NavMeshBuildInput {
  // Walkable surfaces. Winding does not matter. Triangles steeper than maxSlope are
  // treated as solid instead.
  std::vector<NavTriangleMesh> floors;
  // Solids. Each mesh is taken as filled from its lowest to its highest surface in every
  // cell it covers (a closed prop has no hollow inside; the space under a table top
  // counts as solid). Tops lower than maxClimb above the floor become walkable steps.
  std::vector<NavTriangleMesh> obstacleMeshes;
  std::vector<NavBox> obstacleBoxes;

  NavAgentSettings agent;
  float cellSize = 0.2f;    // metres, > 0; 0.2 suits maps up to ~80x80 m
  float cellHeight = 0.1f;  // metres, > 0; vertical resolution
};

enum class NavPathStatus : std::uint8_t {
  Complete,  // reaches the requested end
  Partial,   // ends at the reachable point nearest to the requested end
  Invalid,   // no path: an end is not near the mesh, or the search failed
};

struct NavPath {
  NavPathStatus status = NavPathStatus::Invalid;
  std::vector<glm::vec3> corners;  // start, turning points, end (empty when Invalid)

  float Length() const;  // sum of the corner-to-corner distances
};

struct NavRaycastHit {
  bool hit = false;         // true when an edge of the mesh stopped the ray
  glm::vec3 position{0.f};  // where it stopped (the end point when nothing was hit)
  glm::vec3 normal{0.f};    // horizontal normal of the edge hit (zero when nothing was hit)
  float distance = 0.f;     // horizontal distance travelled from the start
};

// How far around a given point NavMesh and NavCrowd look for the mesh when they snap a
// path end, a destination, a new agent or a warp onto it (half sizes of a box, metres).
inline constexpr glm::vec3 kNavSnapHalfExtents{2.0f, 3.0f, 2.0f};

inline constexpr float kNavNoDistance = std::numeric_limits<float>::infinity();

}  // namespace tov
