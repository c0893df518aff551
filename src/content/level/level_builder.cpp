/*
 * Turns a parsed map into a playable level in two stages. Preparing builds the navmesh, the meshes
 * and the materials into a PreparedLevel without creating a game object; filling then creates the
 * objects under a root from that result, either at once through BuildLevel or later through a
 * prefab. The mesh lists run parallel to the map's lists, so entry i of one belongs to entry i of
 * the other, and both stages must keep that order. Obstacles for the navmesh come from the same
 * map data and prop catalogue as the colliders, so a change to one side needs the same change on
 * the other.
 */
#include "content/level/level_builder.h"

#include <cmath>
#include <map>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>

#include "content/level/map_parser.h"
#include "content/level/prop_catalog.h"
#include "platform/core/layers.h"
#include "platform/core/scene.h"
#include "platform/geometry/primitives.h"
#include "platform/navigation/nav_mesh_cache.h"
#include "platform/navigation/nav_mesh_surface.h"
#include "platform/navigation/waypoint_group.h"
#include "platform/physics/collider.h"
#include "platform/render/components.h"

namespace tov::level {
namespace {

glm::quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }

glm::mat4 At(glm::vec3 p) { return glm::translate(glm::mat4(1.0f), p); }

// Appends to what the mesh already holds and passes the colour along with the geometry, so parts
// of several colours can share one mesh and one material.
void AddBox(Mesh& mesh, glm::vec3 center, glm::vec3 size, glm::vec3 color) {
  primitives::Append(mesh, primitives::Box(size), At(center), glm::vec4(color, 1.0f));
}

// Decor entries whose `position` is their base (the rest are centred on it).
bool StandsOnBase(DecorKind kind) {
  return kind == DecorKind::Rug || kind == DecorKind::Stripe || kind == DecorKind::Pillar ||
         kind == DecorKind::Counter;
}

bool IsFlat(DecorKind kind) { return kind == DecorKind::Rug || kind == DecorKind::Stripe; }

// Flat details are drawn from their base up, whatever height they were given.
glm::vec3 DecorCenter(const DecorDesc& d) {
  // Must be tested before StandsOnBase, which is also true for rugs and stripes and would lift
  // them by half their height.
  if (IsFlat(d.kind)) return d.position;
  // A pillar 3 high with its base at y = 0 gets its centre at y = 1.5, while a sign keeps its
  // position.
  return StandsOnBase(d.kind) ? d.position + glm::vec3(0, d.size.y * 0.5f, 0) : d.position;
}

// The slab is centred on its origin; FillLevel lowers the object by half the thickness so that the
// slab's top lies at the floor's y.
std::shared_ptr<Mesh> FloorMesh(const FloorDesc& f) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = f.name;
  const glm::vec2 size = f.max - f.min;
  AddBox(*mesh, {0, 0, 0}, {size.x, kFloorThickness, size.y}, f.color);
  if (f.pattern == FloorPattern::None) return mesh;
  // Pattern tiles just above the slab, in the slab's local frame (centre of the floor). Only
  // their tops can be seen, so a tile is one upward square rather than a thin box (as boxes,
  // the mall's patterned floors were a third of a frame's triangles).
  const float top = kFloorThickness * 0.5f + 0.006f;
  const auto tile = [&](glm::vec2 centre, glm::vec2 extent) {
    primitives::Append(*mesh, primitives::Plane(extent), At({centre.x, top, centre.y}),
                       glm::vec4(f.patternColor, 1.0f));
  };
  const float cell = f.cell;
  // Rounded up so that a partial cell at the far edge is still covered. A floor 5 wide with cells
  // of 2 gets three columns, the last one from 4 to 5. A patterned floor needs a cell size above
  // zero.
  const int nx = static_cast<int>(std::ceil(size.x / cell));
  const int nz = static_cast<int>(std::ceil(size.y / cell));
  for (int ix = 0; ix < nx; ++ix) {
    // Odd columns are left bare, and the slab's own colour forms the other stripe.
    if (f.pattern == FloorPattern::Stripes && ix % 2 == 1) continue;
    const float x0 = ix * cell;
    const float x1 = std::min(size.x, x0 + cell);
    if (f.pattern == FloorPattern::Stripes) {
      // Cells are counted from the floor's corner, but the mesh is centred, hence the shift by
      // half the size. For the column from 4 to 5 on a floor 5 wide, the centre is 4 + 0.5 - 2.5 =
      // 2.
      tile({x0 + (x1 - x0) * 0.5f - size.x * 0.5f, 0}, {x1 - x0, size.y});
      continue;
    }
    for (int iz = 0; iz < nz; ++iz) {
      // Only cells with an even index sum get a tile, which makes the chequerboard.
      if ((ix + iz) % 2 == 1) continue;
      const float z0 = iz * cell;
      const float z1 = std::min(size.y, z0 + cell);
      tile({x0 + (x1 - x0) * 0.5f - size.x * 0.5f, z0 + (z1 - z0) * 0.5f - size.y * 0.5f},
           {x1 - x0, z1 - z0});
    }
  }
  return mesh;
}

std::shared_ptr<Mesh> WallMesh(const WallDesc& w) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Wall";
  AddBox(*mesh, {0, 0, 0}, w.size, w.color);
  return mesh;
}

// Decor meshes are centred on the object's origin (DecorCenter).
std::shared_ptr<Mesh> DecorMesh(const DecorDesc& d) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = DecorKindName(d.kind);
  const glm::vec3 s = d.size;
  switch (d.kind) {
    case DecorKind::Rug: {
      AddBox(*mesh, {0, 0.01f, 0}, {s.x, 0.02f, s.z}, d.accent);
      // The border is 15 percent of the shorter side, up to 0.2: a rug 1 by 2 gets 0.15, and one 2
      // by 3 gets 0.2.
      const float border = std::min(0.2f, std::min(s.x, s.z) * 0.15f);
      // The inner panel's top is at 0.022 and the border's at 0.02; at equal heights the two
      // surfaces would flicker against each other.
      AddBox(*mesh, {0, 0.012f, 0}, {s.x - 2 * border, 0.02f, s.z - 2 * border}, d.color);
      break;
    }
    case DecorKind::Stripe: AddBox(*mesh, {0, 0.008f, 0}, {s.x, 0.015f, s.z}, d.color); break;
    case DecorKind::Sign:
      AddBox(*mesh, {0, 0, 0}, s, d.color);
      // The accent panel lies against the board's +z face, which makes +z the side to turn towards
      // the viewer. Pictures are built the same way.
      AddBox(*mesh, {0, 0, s.z * 0.5f + 0.01f}, {s.x * 0.8f, s.y * 0.6f, 0.02f}, d.accent);
      break;
    case DecorKind::WallLamp:
      AddBox(*mesh, {0, 0, 0}, {s.x * 0.5f, s.y * 0.3f, s.z}, d.color);
      // The sphere has a diameter of 1, so the scale factors are its final measurements. The scale
      // applies before the move, which leaves the offset unscaled.
      primitives::Append(
          *mesh, primitives::Sphere(0.5f, 1),
          glm::scale(At({0, s.y * 0.2f, s.z * 0.5f}), s * glm::vec3(0.8f, 0.6f, 0.6f)),
          glm::vec4(d.accent, 1.0f));
      break;
    case DecorKind::Picture:
      AddBox(*mesh, {0, 0, 0}, s, d.accent);
      AddBox(*mesh, {0, 0, s.z * 0.5f + 0.005f}, {s.x * 0.82f, s.y * 0.78f, 0.01f}, d.color);
      break;
    case DecorKind::Pillar:
      primitives::Append(*mesh, primitives::Cylinder(s.x * 0.5f, s.y, 12), glm::mat4(1.0f),
                         glm::vec4(d.color, 1.0f));
      // The two collars are 0.16 high and set in by half of that, so they end flush with the shaft
      // and the pillar keeps its given height.
      AddBox(*mesh, {0, s.y * 0.5f - 0.08f, 0}, {s.x * 1.15f, 0.16f, s.z * 1.15f}, d.accent);
      AddBox(*mesh, {0, -s.y * 0.5f + 0.08f, 0}, {s.x * 1.15f, 0.16f, s.z * 1.15f}, d.accent);
      break;
    case DecorKind::Counter:
      // Body and worktop together fill the given height exactly. At a height of 1, the body runs
      // from -0.5 to 0.42 and the worktop from 0.42 to 0.5.
      AddBox(*mesh, {0, -0.04f, 0}, {s.x, s.y - 0.08f, s.z}, d.color);
      AddBox(*mesh, {0, s.y * 0.5f - 0.04f, 0}, {s.x + 0.06f, 0.08f, s.z + 0.06f}, d.accent);
      break;
  }
  return mesh;
}

GameObject* Child(GameObject& parent, std::string name, int layer = 0) {
  GameObject* go = CreateGameObject(std::move(name), parent.transform());
  go->layer = layer;
  return go;
}

void AddLook(GameObject& go, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material) {
  go.AddComponent<MeshFilter>()->mesh = std::move(mesh);
  go.AddComponent<MeshRenderer>()->sharedMaterial = std::move(material);
}

}  // namespace

// Lists what blocks walking as turned boxes in map coordinates: walls, props of a known kind, and
// decor with a collider. `what` names the entry by its list and index, for example "walls[3]", so
// a message can point back to the map data.
std::vector<MapObstacle> MapObstacles(const MapData& map) {
  std::vector<MapObstacle> out;
  for (std::size_t i = 0; i < map.walls.size(); ++i) {
    const WallDesc& w = map.walls[i];
    MapObstacle o;
    o.box.center = {w.centerXZ.x, w.baseY + w.size.y * 0.5f, w.centerXZ.y};
    o.box.halfExtents = w.size * 0.5f;
    o.box.yawDegrees = w.yaw;
    o.what = "walls[" + std::to_string(i) + "]";
    o.bottom = w.baseY;
    o.top = w.baseY + w.size.y;
    out.push_back(o);
  }
  for (std::size_t i = 0; i < map.props.size(); ++i) {
    const PropDesc& p = map.props[i];
    const PropKindInfo* info = FindPropKind(p.kind);
    // A kind the catalogue doesn't hold has no collider data, so it blocks nothing here; FillLevel
    // gives it no collider either.
    if (!info) continue;
    // No transform is involved here, so the scale is multiplied in by hand. Capsule props also
    // count as the box that BoxSize returns.
    const glm::vec3 size = info->collider.BoxSize() * p.scale;
    // The collider's centre is an offset in the prop's own frame, so it is scaled and turned with
    // the prop before the position is added.
    const glm::vec3 center = p.position + Yaw(p.yaw) * (info->collider.center * p.scale);
    MapObstacle o;
    o.box.center = center;
    o.box.halfExtents = size * 0.5f;
    o.box.yawDegrees = p.yaw;
    o.what = "props[" + std::to_string(i) + "] (" + p.kind + ")";
    o.bottom = center.y - size.y * 0.5f;
    o.top = center.y + size.y * 0.5f;
    out.push_back(o);
  }
  for (std::size_t i = 0; i < map.decor.size(); ++i) {
    const DecorDesc& d = map.decor[i];
    if (!d.collider) continue;
    MapObstacle o;
    o.box.center = DecorCenter(d);
    // Very thin decor keeps a half size of at least 0.01, so its box never loses its volume.
    o.box.halfExtents = glm::max(d.size * 0.5f, glm::vec3(0.01f));
    o.box.yawDegrees = d.yaw;
    o.what = std::string("decor[") + std::to_string(i) + "] (" + DecorKindName(d.kind) + ")";
    o.bottom = o.box.center.y - o.box.halfExtents.y;
    o.top = o.box.center.y + o.box.halfExtents.y;
    out.push_back(o);
  }
  return out;
}

NavMeshBuildInput BuildNavInput(const MapData& map, NavFloors floors) {
  NavMeshBuildInput input;
  for (const FloorDesc& f : map.floors) {
    // Floors marked as outside the navmesh are dropped only when the play area is asked for; other
    // choices keep each floor.
    if (!f.navmesh && floors == NavFloors::PlayArea) continue;
    const glm::vec2 c = (f.min + f.max) * 0.5f;
    const glm::vec2 h = (f.max - f.min) * 0.5f;
    // The walkable quad lies at the floor's y, which is also where the top of the visible slab
    // ends up.
    input.floors.push_back(NavTriangleMesh::Quad({c.x, f.y, c.y}, h.x, h.y));
  }
  for (const MapObstacle& o : MapObstacles(map)) input.obstacleBoxes.push_back(o.box);
  return input;
}

// Takes the map by value and keeps it in the result. `progress` may be null. If the navmesh fails,
// the result carries an error and no level, and no meshes are built.
PrepareResult PrepareLevel(MapData map, LoadProgress* progress, const std::string& navCacheFile) {
  PrepareResult result;
  auto level = std::make_shared<PreparedLevel>();
  std::string error;
  const NavMeshBuildInput input = BuildNavInput(map);
  // An empty cache name builds the navmesh directly; otherwise the cached route gets the same
  // input.
  std::unique_ptr<NavMesh> nav = navCacheFile.empty()
                                     ? NavMesh::Build(input, &error)
                                     : BuildNavMeshCached(input, navCacheFile, &error);
  if (!nav) {
    result.errors.push_back("the navmesh could not be built: " + error);
    return result;
  }
  level->navMesh = std::move(nav);
  if (progress) progress->Report(0.6f);

  for (const FloorDesc& f : map.floors) level->floorMeshes.push_back(FloorMesh(f));
  for (const WallDesc& w : map.walls) level->wallMeshes.push_back(WallMesh(w));
  // Props that look alike share one mesh, which spares building and storing the same geometry for
  // each copy.
  std::map<std::tuple<std::string, int, bool, float, float, float>, std::shared_ptr<Mesh>> looks;
  for (const PropDesc& p : map.props) {
    const glm::vec3 c = p.color.value_or(glm::vec3(-1.0f));
    // A prop with its own colour is keyed by that colour and not by its variant, so two of one
    // kind with the same colour share a mesh even if their variants differ. The flag keeps
    // coloured and uncoloured props apart, whatever the filler colour is.
    auto key = std::make_tuple(p.kind, p.color ? 0 : p.variant, p.color.has_value(), c.r, c.g, c.b);
    auto& mesh = looks[key];
    if (!mesh) mesh = std::make_shared<Mesh>(BuildPropMesh(p.kind, p.variant, p.color));
    // Pushed once per prop, even when shared, to keep the list in step with map.props.
    level->propMeshes.push_back(mesh);
  }
  for (const DecorDesc& d : map.decor) level->decorMeshes.push_back(DecorMesh(d));
  for (const auto* meshes :
       {&level->floorMeshes, &level->wallMeshes, &level->propMeshes, &level->decorMeshes})
    for (const std::shared_ptr<Mesh>& mesh : *meshes) mesh->ShrinkToFit();

  level->material = std::make_shared<Material>();
  level->material->name = map.name;
  level->wallMaterial = std::make_shared<Material>();
  level->wallMaterial->name = "Wall";
  // The map is moved only now, because the steps above still read from it, down to the material's
  // name.
  level->map = std::move(map);
  if (progress) progress->Report(1.0f);
  result.level = std::move(level);
  return result;
}

PrepareResult PrepareLevelFile(const std::string& path, LoadProgress* progress,
                               const std::string& navCacheFile) {
  MapParseResult parsed = LoadMapFile(path);
  // The map may be dereferenced only after this check; on failure the parser's errors are passed
  // on unchanged.
  if (!parsed.ok()) {
    PrepareResult result;
    result.errors = std::move(parsed.errors);
    return result;
  }
  // Loading reports 0.2 here, and PrepareLevel goes on with 0.6 and 1.0, so the value only rises.
  if (progress) progress->Report(0.2f);
  return PrepareLevel(std::move(*parsed.map), progress, navCacheFile);
}

// Only reads the prepared level, so one level can fill several roots, which then share its meshes,
// materials and navmesh. Positions are set as local ones, relative to the root.
void FillLevel(GameObject& root, const PreparedLevel& level) {
  const MapData& map = level.map;
  const int walls = LayerMask::NameToLayer("Walls");
  const int shapes = LayerMask::NameToLayer("Shapes");

  GameObject* floors = Child(root, "Floors");
  for (std::size_t i = 0; i < map.floors.size(); ++i) {
    const FloorDesc& f = map.floors[i];
    GameObject* go = Child(*floors, f.name);
    const glm::vec2 c = (f.min + f.max) * 0.5f;
    go->transform()->localPosition({c.x, f.y - kFloorThickness * 0.5f, c.y});
    AddLook(*go, level.floorMeshes[i], level.material);
    go->AddComponent<BoxCollider>()->size = {f.max.x - f.min.x, kFloorThickness, f.max.y - f.min.y};
  }

  GameObject* wallRoot = Child(root, "Walls", walls);
  for (std::size_t i = 0; i < map.walls.size(); ++i) {
    const WallDesc& w = map.walls[i];
    GameObject* go = Child(*wallRoot, "Wall " + std::to_string(i), walls);
    // baseY is the wall's foot and the mesh is centred, so a wall 3 high on y = 0 is placed at y =
    // 1.5.
    go->transform()->localPosition({w.centerXZ.x, w.baseY + w.size.y * 0.5f, w.centerXZ.y});
    go->transform()->localRotation(Yaw(w.yaw));
    AddLook(*go, level.wallMeshes[i], level.wallMaterial);
    go->AddComponent<BoxCollider>()->size = w.size;
  }

  GameObject* props = Child(root, "Props", shapes);
  for (std::size_t i = 0; i < map.props.size(); ++i) {
    const PropDesc& p = map.props[i];
    const PropKindInfo* info = FindPropKind(p.kind);
    GameObject* go = Child(*props, p.kind, shapes);
    go->transform()->localPosition(p.position);
    go->transform()->localRotation(Yaw(p.yaw));
    go->transform()->localScale(glm::vec3(p.scale));
    AddLook(*go, level.propMeshes[i], level.material);
    // A prop of an unknown kind still gets its look, but no collider.
    if (!info) continue;
    const PropCollider& col = info->collider;
    if (col.shape == PropColliderShape::Box) {
      auto* box = go->AddComponent<BoxCollider>();
      // Catalogue sizes go in unscaled, because the object's own scale already carries p.scale.
      // Multiplying here as MapObstacles does would apply it twice.
      box->center = col.center;
      box->size = col.size;
    } else {
      auto* capsule = go->AddComponent<CapsuleCollider>();
      capsule->center = col.center;
      capsule->radius = col.radius;
      capsule->height = col.height;
    }
  }

  GameObject* decor = Child(root, "Decor");
  for (std::size_t i = 0; i < map.decor.size(); ++i) {
    const DecorDesc& d = map.decor[i];
    GameObject* go = Child(*decor, std::string(DecorKindName(d.kind)) + " " + std::to_string(i));
    // The same centre that MapObstacles uses, so the collider and the navmesh obstacle line up.
    go->transform()->localPosition(DecorCenter(d));
    go->transform()->localRotation(Yaw(d.yaw));
    AddLook(*go, level.decorMeshes[i], level.material);
    if (d.collider) go->AddComponent<BoxCollider>()->size = d.size;
  }

  GameObject* enemies = Child(root, "enemyPointsContainer");
  for (std::size_t i = 0; i < map.enemyPoints.size(); ++i) {
    const EnemyPointDesc& e = map.enemyPoints[i];
    GameObject* go = Child(*enemies, "EnemyPoint " + std::to_string(i));
    go->transform()->localPosition(e.position);
    auto* route = go->AddComponent<WaypointGroup>();
    // An enemy's route is a closed circuit, while the coin and diamond groups below are marked as
    // not looped.
    route->looped = true;
    for (const glm::vec3& p : e.route) route->waypoints.push_back({p});
  }
  auto pointGroup = [&](const char* name, const std::vector<glm::vec3>& points) {
    GameObject* go = Child(root, name);
    auto* group = go->AddComponent<WaypointGroup>();
    group->looped = false;
    for (const glm::vec3& p : points) group->waypoints.push_back({p});
  };
  pointGroup("coinPointsContainer", map.coinPoints);
  pointGroup("diamondPointsContainer", map.diamondPoints);

  GameObject* start = Child(root, "PlayerStart");
  start->transform()->localPosition(map.playerStart.position);
  start->transform()->localRotation(Yaw(map.playerStart.yaw));

  // The navmesh was built during preparation, so filling only attaches it and bakes nothing.
  root.AddComponent<NavMeshSurface>()->navMesh = level.navMesh;
}

GameObject* BuildLevel(const PreparedLevel& level, Transform* parent) {
  // Declared first, so it stays in force until the root and all its children and components have
  // been made.
  ConstructionScope scope;
  GameObject* root = CreateGameObject(level.map.name, parent);
  FillLevel(*root, level);
  return root;
}

Prefab LevelPrefab(std::shared_ptr<const PreparedLevel> level) {
  Prefab prefab;
  prefab.name = level ? level->map.name : std::string("Level");
  // The lambda holds its own shared pointer, which keeps the prepared level alive as long as the
  // prefab can still build. A null level gives a prefab named "Level" that adds nothing to its
  // root.
  prefab.build = [level](GameObject& root) {
    if (level) FillLevel(root, *level);
  };
  return prefab;
}

}  // namespace tov::level
