#pragma once
// Navmeshes built once and kept in files: a later build of the same input reads the mesh
// back instead of voxelising the map again.
//
// A cache file belongs to one input: it carries a key made from every number of the build
// input (floors, obstacles, agent, cell sizes) and the version of the build code, so a map
// whose geometry changed, other build settings or a newer builder all build again and
// write the file anew. A file that cannot be read back whole (cut short, bytes changed,
// not ours) is ignored and written again. Threads: like NavMesh::Build, any thread; two
// builders writing the same file at once each write a whole file and one of them wins.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/navigation/nav_mesh.h"

namespace tov {

enum class NavCacheSource : std::uint8_t {
  Read,     // the file held the mesh for this input
  Built,    // there was no file
  Stale,    // the file was made for another input, other settings or another builder
  Damaged,  // the file could not be read back whole
};
const char* NameOf(NavCacheSource source);

// Identifies the mesh `input` builds: equal keys, equal meshes.
std::uint64_t NavBuildKey(const NavMeshBuildInput& input);

// The mesh for `input`, read from `file` when it holds that mesh, else built and written
// there (the folder is made as needed; a file that cannot be written is logged and the
// built mesh still returned). Null only when the build itself fails (see NavMesh::Build).
std::unique_ptr<NavMesh> BuildNavMeshCached(const NavMeshBuildInput& input, const std::string& file,
                                            std::string* error = nullptr,
                                            NavCacheSource* source = nullptr);

}  // namespace tov
