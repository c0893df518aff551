#include "platform/navigation/nav_build_input.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace tov {

namespace {

// Grid sides above this are refused: they would need tiles (and a lot of memory).
constexpr int kMaxGridSide = 2000;
constexpr int kMaxVertsPerPoly = 6;

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Appends the valid triangles of `mesh`; with `upward` each is wound so that its normal
// points up (Recast's walkable test relies on it). Returns how many were skipped.
int AppendTriangles(const NavTriangleMesh& mesh, bool upward, NavSoup* soup) {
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

}  // namespace

bool PlanNavBuild(const NavMeshBuildInput& input, NavBuildPlan* plan, std::string* why) {
  NavAgentSettings& agent = plan->agent;
  agent = input.agent;
  float cs = input.cellSize;
  float ch = input.cellHeight;
  Sanitize(&agent.radius, 0.5f, 1e-3f, 10.0f, "agent radius");
  Sanitize(&agent.height, 2.0f, 1e-2f, 20.0f, "agent height");
  Sanitize(&agent.maxClimb, 0.4f, 0.0f, 10.0f, "agent max climb");
  Sanitize(&agent.maxSlopeDegrees, 45.0f, 0.0f, 89.0f, "agent max slope");
  Sanitize(&cs, 0.2f, 1e-2f, 5.0f, "cell size");
  Sanitize(&ch, 0.1f, 1e-2f, 5.0f, "cell height");

  NavSoup& floors = plan->floors;
  int skipped = 0;
  for (const NavTriangleMesh& mesh : input.floors) skipped += AppendTriangles(mesh, true, &floors);
  std::vector<NavSoup>& obstacles = plan->obstacles;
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
  if (floors.tris.empty()) {
    *why = "no walkable floor triangles";
    return false;
  }

  NavGrid& cfg = plan->grid;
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
  for (int a = 0; a < 3; ++a) {
    cfg.bmin[a] = floors.verts[static_cast<std::size_t>(a)];
    cfg.bmax[a] = cfg.bmin[a];
  }
  for (std::size_t i = 0; i < floors.verts.size(); i += 3) {
    for (std::size_t a = 0; a < 3; ++a) {
      cfg.bmin[a] = std::min(cfg.bmin[a], floors.verts[i + a]);
      cfg.bmax[a] = std::max(cfg.bmax[a], floors.verts[i + a]);
    }
  }
  // Room below the floor for obstacles that sink into it, and above for the agent. Recast
  // puts a surface at the top of the cell above the one it falls in; starting the grid
  // just over a whole number of cells below the lowest floor makes that top land on the
  // floor itself instead of up to a cell higher.
  cfg.bmin[1] -= (std::ceil(1.0f / ch) - 0.01f) * ch;
  cfg.bmax[1] += agent.height + 1.0f;
  // As rcCalcGridSize rounds.
  cfg.width = static_cast<int>((cfg.bmax[0] - cfg.bmin[0]) / cs + 0.5f);
  cfg.height = static_cast<int>((cfg.bmax[2] - cfg.bmin[2]) / cs + 0.5f);
  if (cfg.width > kMaxGridSide || cfg.height > kMaxGridSide) {
    *why = "floor spans " + std::to_string(cfg.width) + "x" + std::to_string(cfg.height) +
           " cells, more than " + std::to_string(kMaxGridSide) + " a side";
    return false;
  }
  cfg.width = std::max(cfg.width, 1);
  cfg.height = std::max(cfg.height, 1);
  return true;
}

}  // namespace tov
