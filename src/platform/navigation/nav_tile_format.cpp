/*
 * Measures, checks and reads a Detour tile kept as one flat block of bytes: a header, then its
 * arrays back to back, each padded to four bytes. NavTileLength and NavTileArrays step through the
 * same order of arrays, so a change to one needs the same change in the other. ReadSavedNavMesh
 * compares the length with the header before it looks at any index, because the index check itself
 * reads through pointers worked out from the header's counts. SaveNavMesh puts the raw agent
 * settings in front of the tile, so the saved form follows the memory layout of NavAgentSettings.
 */
#include "platform/navigation/nav_tile_format.h"

#include <cstring>

namespace tov {

namespace {
// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
std::size_t Aligned(std::size_t size) { return (size + 3) & ~std::size_t{3}; }
std::size_t N(int count) { return static_cast<std::size_t>(count); }
}  // namespace

std::size_t NavTileLength(const dtMeshHeader& h) {
  if (h.vertCount < 0 || h.polyCount < 0 || h.maxLinkCount < 0 || h.detailMeshCount < 0 ||
      h.detailVertCount < 0 || h.detailTriCount < 0 || h.bvNodeCount < 0 || h.offMeshConCount < 0)
    return 0;
  return Aligned(sizeof(dtMeshHeader)) + Aligned(sizeof(float) * 3 * N(h.vertCount)) +
         Aligned(sizeof(dtPoly) * N(h.polyCount)) + Aligned(sizeof(dtLink) * N(h.maxLinkCount)) +
         Aligned(sizeof(dtPolyDetail) * N(h.detailMeshCount)) +
         Aligned(sizeof(float) * 3 * N(h.detailVertCount)) + Aligned(4 * N(h.detailTriCount)) +
         Aligned(sizeof(dtBVNode) * N(h.bvNodeCount)) +
         Aligned(sizeof(dtOffMeshConnection) * N(h.offMeshConCount));
}

NavTileView NavTileArrays(const unsigned char* tile) {
  NavTileView v;
  v.header = reinterpret_cast<const dtMeshHeader*>(tile);
  const dtMeshHeader& h = *v.header;
  const unsigned char* at = tile + Aligned(sizeof(dtMeshHeader));
  v.verts = reinterpret_cast<const float*>(at);
  at += Aligned(sizeof(float) * 3 * N(h.vertCount));
  v.polys = reinterpret_cast<const dtPoly*>(at);
  // The links take up space but have no pointer in the view, so polygons and links are stepped
  // over together.
  at += Aligned(sizeof(dtPoly) * N(h.polyCount)) + Aligned(sizeof(dtLink) * N(h.maxLinkCount));
  v.detailMeshes = reinterpret_cast<const dtPolyDetail*>(at);
  at += Aligned(sizeof(dtPolyDetail) * N(h.detailMeshCount));
  v.detailVerts = reinterpret_cast<const float*>(at);
  at += Aligned(sizeof(float) * 3 * N(h.detailVertCount));
  v.detailTris = at;
  return v;
}

bool NavTileIndicesInRange(const unsigned char* tile, const dtMeshHeader& h) {
  const NavTileView v = NavTileArrays(tile);
  // Polygon i uses detail mesh i, so there must be at least as many detail meshes as polygons.
  if (h.detailMeshCount < h.polyCount) return false;
  for (int i = 0; i < h.polyCount; ++i) {
    const dtPoly& poly = v.polys[i];
    if (poly.vertCount > DT_VERTS_PER_POLYGON) return false;
    for (int k = 0; k < poly.vertCount; ++k)
      if (poly.verts[k] >= h.vertCount) return false;
    const dtPolyDetail& d = v.detailMeshes[i];
    if (static_cast<long>(d.vertBase) + d.vertCount > h.detailVertCount ||
        static_cast<long>(d.triBase) + d.triCount > h.detailTriCount)
      return false;
  }
  return true;
}

void AppendNavTileTriangles(const NavTileView& tile, std::vector<glm::vec3>* out) {
  for (int i = 0; i < tile.header->polyCount; ++i) {
    const dtPoly& poly = tile.polys[i];
    if (poly.getType() != DT_POLYTYPE_GROUND) continue;
    const dtPolyDetail& pd = tile.detailMeshes[i];
    for (int j = 0; j < pd.triCount; ++j) {
      const unsigned char* tri = &tile.detailTris[(pd.triBase + j) * 4];
      for (int k = 0; k < 3; ++k) {
        // A value below vertCount names one of the polygon's own corners, a higher one an extra
        // detail vertex. With vertCount 4 and vertBase 10, a value of 5 reads detail vertex 11.
        const float* v = tri[k] < poly.vertCount
                             ? &tile.verts[poly.verts[tri[k]] * 3]
                             : &tile.detailVerts[(pd.vertBase + tri[k] - poly.vertCount) * 3];
        out->emplace_back(v[0], v[1], v[2]);
      }
    }
  }
}

namespace {
constexpr std::size_t kAgentBytes = sizeof(NavAgentSettings);
}  // namespace

std::vector<std::uint8_t> SaveNavMesh(const NavAgentSettings& agent,
                                      std::span<const std::uint8_t> tile) {
  std::vector<std::uint8_t> bytes(kAgentBytes + tile.size());
  std::memcpy(bytes.data(), &agent, kAgentBytes);
  if (!tile.empty()) std::memcpy(bytes.data() + kAgentBytes, tile.data(), tile.size());
  return bytes;
}

Result<NavSavedMesh> ReadSavedNavMesh(std::span<const std::uint8_t> bytes) {
  using Out = Result<NavSavedMesh>;
  if (bytes.size() < kAgentBytes + sizeof(dtMeshHeader)) return Out::Fail("too short");
  NavSavedMesh saved;
  std::memcpy(&saved.agent, bytes.data(), kAgentBytes);
  const std::span<const std::uint8_t> tile = bytes.subspan(kAgentBytes);
  dtMeshHeader header;
  std::memcpy(&header, tile.data(), sizeof(header));
  if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION)
    return Out::Fail("not a navmesh of this version");
  // A negative count gives length 0, which cannot match here because the tile holds at least a
  // header. The upper limit keeps the size within an int.
  if (NavTileLength(header) != tile.size() || tile.size() > static_cast<std::size_t>(INT32_MAX))
    return Out::Fail("the tile's length does not match its header");
  saved.tile.assign(tile.begin(), tile.end());
  if (!NavTileIndicesInRange(saved.tile.data(), header))
    return Out::Fail("an index points outside the tile");
  return saved;
}

}  // namespace tov
