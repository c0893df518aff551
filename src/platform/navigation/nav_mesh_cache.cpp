/*
 * Returns a navmesh for a build input, from a keyed file when possible and from a fresh build
 * otherwise. The input is hashed into a key, the file is read against that key, and its status
 * decides which way to go. A newly built mesh is written back under the same key, so the next call
 * with equal input can read it.
 */
#include "platform/navigation/nav_mesh_cache.h"

#include "platform/core/keyed_file.h"
#include "platform/core/log.h"
#include "platform/navigation/nav_mesh_data.h"

namespace tov {

namespace {

// Counts go in before contents, so lists that split the same vertices differently, 3 and 6 against
// 6 and 3, feed different data to the hash.
void HashMesh(Fnv64& h, const NavTriangleMesh& mesh) {
  h.Value(mesh.vertices.size());
  h.Bytes(mesh.vertices.data(), mesh.vertices.size() * sizeof(glm::vec3));
  h.Value(mesh.indices.size());
  h.Bytes(mesh.indices.data(), mesh.indices.size() * sizeof(std::uint32_t));
}

NavCacheSource SourceOf(KeyedFileStatus status) {
  switch (status) {
    case KeyedFileStatus::Read: return NavCacheSource::Read;
    case KeyedFileStatus::Missing: return NavCacheSource::Built;
    case KeyedFileStatus::Stale: return NavCacheSource::Stale;
    case KeyedFileStatus::Damaged: return NavCacheSource::Damaged;
  }
  return NavCacheSource::Damaged;
}

}  // namespace

const char* NameOf(NavCacheSource source) {
  switch (source) {
    case NavCacheSource::Read: return "Read";
    case NavCacheSource::Built: return "Built";
    case NavCacheSource::Stale: return "Stale";
    case NavCacheSource::Damaged: return "Damaged";
  }
  return "?";
}

std::uint64_t NavBuildKey(const NavMeshBuildInput& input) {
  Fnv64 h;
  // Raise kNavBuildVersion when a change to the builder alters its result, or files from the old
  // code would still match.
  h.Value(kNavBuildVersion);
  h.Value(DT_NAVMESH_VERSION);
  h.Value(input.floors.size());
  for (const NavTriangleMesh& mesh : input.floors) HashMesh(h, mesh);
  h.Value(input.obstacleMeshes.size());
  for (const NavTriangleMesh& mesh : input.obstacleMeshes) HashMesh(h, mesh);
  h.Value(input.obstacleBoxes.size());
  for (const NavBox& box : input.obstacleBoxes) {
    h.Value(box.center);
    h.Value(box.halfExtents);
    h.Value(box.yawDegrees);
  }
  h.Value(input.agent.radius);
  h.Value(input.agent.height);
  h.Value(input.agent.maxClimb);
  h.Value(input.agent.maxSlopeDegrees);
  h.Value(input.cellSize);
  h.Value(input.cellHeight);
  return h.value();
}

std::unique_ptr<NavMesh> BuildNavMeshCached(const NavMeshBuildInput& input, const std::string& file,
                                            std::string* error, NavCacheSource* source) {
  if (error) error->clear();
  const std::uint64_t key = NavBuildKey(input);
  const KeyedFileRead kept = ReadKeyedFile(file, key);
  NavCacheSource found = SourceOf(kept.status);
  std::unique_ptr<NavMesh> mesh;
  if (found == NavCacheSource::Read) {
    mesh = NavMesh::FromBytes(kept.bytes);
    // A matching key is not enough: bytes that FromBytes refuses are treated as damage and lead to
    // a rebuild.
    if (!mesh) found = NavCacheSource::Damaged;
  }
  // Set before building, so the caller learns the source even if Build fails.
  if (source) *source = found;
  if (mesh) return mesh;
  if (found == NavCacheSource::Damaged)
    Debug::Log("NavMesh: the cache file " + file + " is damaged; building the mesh again");
  mesh = NavMesh::Build(input, error);
  if (mesh) WriteKeyedFile(file, key, mesh->ToBytes());
  return mesh;
}

}  // namespace tov
