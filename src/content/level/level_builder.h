#pragma once
// Turns a map into a level: the heavy, pure part (parse, meshes, navmesh) runs on any
// thread, typically a scene's loading thread; the object tree is built on the main thread.
//
// The level tree, under a root named after the map:
//   Floors/<floor name>          floor slab: MeshFilter, MeshRenderer, BoxCollider
//   Walls/Wall <i>               layer "Walls": own MeshRenderer, BoxCollider
//   Props/<kind>                 layer "Shapes": MeshFilter, MeshRenderer, Box/CapsuleCollider
//   Decor/<kind> <i>             drawn details; a BoxCollider when solid
//   enemyPointsContainer/EnemyPoint <i>   WaypointGroup (looped patrol route); also the
//                                         reward-box points
//   coinPointsContainer          WaypointGroup of the coin points
//   diamondPointsContainer       WaypointGroup of the diamond points
//   PlayerStart                  position and facing of the player at the start
#include <memory>
#include <string>
#include <vector>

#include "content/level/map_data.h"
#include "platform/core/world.h"
#include "platform/geometry/mesh.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/render/material.h"

namespace tov {
class LoadProgress;
}

namespace tov::level {

// Height of a floor slab; its top is the floor's `y`.
inline constexpr float kFloorThickness = 0.2f;

// Everything solid on the ground, as the navmesh sees it: walls, prop colliders, solid decor.
struct MapObstacle {
  NavBox box;
  std::string what;  // path in the file, e.g. "props[3] (bench)"
  float bottom = 0.0f;
  float top = 0.0f;
};
std::vector<MapObstacle> MapObstacles(const MapData& map);
// Which floors go into the navmesh input: the play area (floors not marked `"navmesh":
// false`, what the game walks on), or all of them (for checks that the rest is out of reach).
enum class NavFloors { PlayArea, All };
NavMeshBuildInput BuildNavInput(const MapData& map, NavFloors floors = NavFloors::PlayArea);

struct PreparedLevel {
  MapData map;
  std::shared_ptr<NavMesh> navMesh;
  // Meshes made ahead, one per floor / wall / prop / decor entry, in file order.
  std::vector<std::shared_ptr<Mesh>> floorMeshes;
  std::vector<std::shared_ptr<Mesh>> wallMeshes;
  std::vector<std::shared_ptr<Mesh>> propMeshes;  // props of one kind and look share one
  std::vector<std::shared_ptr<Mesh>> decorMeshes;
  std::shared_ptr<Material> material;      // floors, props, decor: white, colours in vertices
  std::shared_ptr<Material> wallMaterial;  // white, so a restored see-through wall looks right
};

struct PrepareResult {
  std::shared_ptr<const PreparedLevel> level;  // null when `errors` is not empty
  std::vector<std::string> errors;
};

// Any thread. Meshes and navmesh from parsed data. With a `navCacheFile` the navmesh is
// read from that file when it holds this map's mesh, else built and kept there
// (BuildNavMeshCached); without one it is built.
PrepareResult PrepareLevel(MapData map, LoadProgress* progress = nullptr,
                           const std::string& navCacheFile = {});
// Reads, parses and prepares a file (parse errors come back as they are).
PrepareResult PrepareLevelFile(const std::string& path, LoadProgress* progress = nullptr,
                               const std::string& navCacheFile = {});

// Main thread. Fills `root` with the level tree; a NavMeshSurface on `root` makes the
// level's navmesh the active one while the level lives. Call inside a ConstructionScope
// (Instantiate opens one) so components wake once the tree is complete.
void FillLevel(GameObject& root, const PreparedLevel& level);
// A new root named after the map, filled.
GameObject* BuildLevel(const PreparedLevel& level, Transform* parent = nullptr);
// A template of the level, for a list of level templates indexed by map.
Prefab LevelPrefab(std::shared_ptr<const PreparedLevel> level);

}  // namespace tov::level
