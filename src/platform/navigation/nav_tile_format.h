#pragma once
// Detour's single-tile data as bytes: the layout dtNavMesh::addTile reads, checked and
// read here without Detour's code (the web build has only its headers).
#include <DetourNavMesh.h>

#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

namespace tov {

// The arrays of one tile, pointing into its bytes (or into a dtMeshTile).
struct NavTileView {
  const dtMeshHeader* header = nullptr;
  const float* verts = nullptr;
  const dtPoly* polys = nullptr;
  const dtPolyDetail* detailMeshes = nullptr;
  const float* detailVerts = nullptr;
  const unsigned char* detailTris = nullptr;
};

// The length Detour will walk through for the counts in `h`, or 0 when a count is negative.
std::size_t NavTileLength(const dtMeshHeader& h);
// Every index a polygon or detail mesh holds points inside the tile: queries trust them.
bool NavTileIndicesInRange(const unsigned char* tile, const dtMeshHeader& h);
// The arrays of a tile whose length and indices were checked.
NavTileView NavTileArrays(const unsigned char* tile);
// Triangles of the tile's ground polygons, three vertices each.
void AppendNavTileTriangles(const NavTileView& tile, std::vector<glm::vec3>* out);

}  // namespace tov
