#pragma once
// A map as plain data, exactly as its file describes it (assets/levels/README.md has the
// format). No engine objects: parsing, checking and preparing a map may run on any thread.
//
// Units are world units (metres), angles degrees, y is up. A yaw of g degrees faces
// (sin g, 0, cos g).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace tov::level {

// The map's rectangle on the ground (x, z). Everything must lie inside it.
struct MapBounds {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  bool Contains(glm::vec2 xz, float margin = 0.0f) const {
    return xz.x >= min.x - margin && xz.x <= max.x + margin && xz.y >= min.y - margin &&
           xz.y <= max.y + margin;
  }
};

// A floor pattern drawn over the floor colour.
enum class FloorPattern { None, Checker, Stripes };

// A walkable rectangle whose top surface is at height `y`.
struct FloorDesc {
  std::string name;
  glm::vec2 min{0.0f};  // x, z
  glm::vec2 max{0.0f};
  float y = 0.0f;
  glm::vec3 color{1.0f};  // RGB 0..1
  FloorPattern pattern = FloorPattern::None;
  glm::vec3 patternColor{1.0f};
  float cell = 2.0f;  // pattern cell (checker) or stripe width, > 0
  // False for ground nobody can reach (outside the play area): drawn and solid, but left
  // out of the navmesh, which then costs only the play area to build.
  bool navmesh = true;
};

// A solid upright box. Files give either a segment (from, to, thickness) or a box
// (center, size, yaw); both end up as this.
struct WallDesc {
  glm::vec2 centerXZ{0.0f};
  float baseY = 0.0f;    // bottom of the wall
  glm::vec3 size{1.0f};  // along the wall's local x (length), y (height), z (thickness)
  float yaw = 0.0f;      // degrees; local +z faces (sin yaw, 0, cos yaw)
  glm::vec3 color{1.0f};
};

struct PropDesc {
  std::string kind;          // a kind of the prop catalogue
  glm::vec3 position{0.0f};  // base of the prop, on the floor
  float yaw = 0.0f;
  float scale = 1.0f;              // uniform, 0.25..4
  int variant = 0;                 // colour variant of the kind; wraps around the kind's variants
  std::optional<glm::vec3> color;  // replaces the kind's main colour
};

enum class DecorKind { Rug, Stripe, Sign, WallLamp, Picture, Pillar, Counter };

// A detail that is drawn but is not a prop (never copied by the player).
struct DecorDesc {
  DecorKind kind = DecorKind::Rug;
  glm::vec3 position{0.0f};  // base point (rugs, stripes, pillars) or centre (wall details)
  float yaw = 0.0f;
  glm::vec3 size{1.0f};
  glm::vec3 color{1.0f};
  glm::vec3 accent{1.0f};
  bool collider = false;  // a solid box of `size` (also an obstacle on the navmesh)
};

struct EnemyPointDesc {
  glm::vec3 position{0.0f};      // where the point object stands; defaults to route[0]
  std::vector<glm::vec3> route;  // looped patrol route, 4..8 waypoints
};

struct PlayerStartDesc {
  glm::vec3 position{0.0f};
  float yaw = 0.0f;
};

struct MapData {
  std::string name;
  MapBounds bounds;
  std::map<std::string, glm::vec3> palette;
  std::vector<FloorDesc> floors;
  std::vector<WallDesc> walls;
  std::vector<PropDesc> props;
  std::vector<DecorDesc> decor;
  std::vector<EnemyPointDesc> enemyPoints;
  std::vector<glm::vec3> coinPoints;
  std::vector<glm::vec3> diamondPoints;
  PlayerStartDesc playerStart;
};

const char* DecorKindName(DecorKind kind);

}  // namespace tov::level
