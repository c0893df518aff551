#pragma once
// Inside of the web backend, shared by its .cpp files only: the functions of
// recast_bridge.js and what a NavMesh keeps on this side.
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/navigation/nav_tile_format.h"

extern "C" {
std::uint8_t* tov_nav_build(const float* cfg, const float* floorVerts, int floorVertCount,
                            const int* floorTris, int floorTriCount, const float* obstacleVerts,
                            int obstacleVertCount, const int* obstacleTris, const int* triStart,
                            int obstacleCount, int* outSize, char* error, int errorLen);
int tov_nav_open(const std::uint8_t* bytes, int size);
void tov_nav_close(int mesh);
int tov_nav_nearest(int mesh, const float* point, const float* half, float* out, int* poly,
                    std::uint32_t* ref);
int tov_nav_path(int mesh, const float* from, const float* to, const float* half, float* out,
                 int maxCorners, int* partial);
int tov_nav_raycast(int mesh, const float* from, const float* to, const float* half, float* out);

int tov_crowd_create(int mesh, int maxAgents, float maxAgentRadius);
void tov_crowd_destroy(int crowd);
int tov_crowd_add(int crowd, const float* pos, const float* params);
void tov_crowd_remove(int crowd, int index);
void tov_crowd_apply(int crowd, int index, const float* params, int updateFlags);
void tov_crowd_stand(int crowd, int index);
void tov_crowd_plan(int crowd, int index, std::uint32_t ref, const float* point);
void tov_crowd_reset_target(int crowd, int index);
void tov_crowd_warp(int crowd, int index, std::uint32_t ref, const float* point);
void tov_crowd_cap_speed(int crowd, int index, float speed);
void tov_crowd_hold(int crowd, int index, const float* point);
void tov_crowd_update(int crowd, float dt);
void tov_crowd_agent(int crowd, int index, float* out);
float tov_crowd_remaining(int crowd, int index, int arrived);
}

namespace tov {

struct NavMeshData {
  int id = 0;                      // the bridge's number for the mesh
  std::vector<std::uint8_t> tile;  // Detour's data of the single tile
  std::once_flag piecesOnce;
  std::vector<int> pieces;  // connected piece of each polygon (-1: not walkable)

  ~NavMeshData() {
    if (id) tov_nav_close(id);
  }
  NavTileView View() const { return NavTileArrays(tile.data()); }
  void FindPieces();
};

struct NavSnap {
  glm::vec3 point;
  int poly;           // index within the tile
  std::uint32_t ref;  // Detour's reference
};

// The mesh point nearest to `point` (straight-line distance) among the polygons
// overlapping the box `point` +- `halfExtents`.
std::optional<NavSnap> NavNearest(const NavMeshData& data, glm::vec3 point, glm::vec3 halfExtents);

}  // namespace tov
