#pragma once
// Detour's single-tile data as bytes: the layout dtNavMesh::addTile reads, checked and
// read here without Detour's code (the web build has only its headers).
#include <DetourNavMesh.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/result.h"
#include "platform/navigation/nav_types.h"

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

// A saved mesh: the agent settings it was carved for, then the bytes of its single tile.
struct NavSavedMesh {
  NavAgentSettings agent;
  std::vector<std::uint8_t> tile;  // a copy, aligned for reading in place
};
std::vector<std::uint8_t> SaveNavMesh(const NavAgentSettings& agent,
                                      std::span<const std::uint8_t> tile);
// Refuses bytes that are short, of another Detour version, of the wrong length for their
// header, or that hold an index pointing outside the tile: Detour trusts all of these.
Result<NavSavedMesh> ReadSavedNavMesh(std::span<const std::uint8_t> bytes);

}  // namespace tov
