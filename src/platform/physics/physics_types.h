#pragma once
// Plain value types of the physics layer. Units are metres, y is up. Nothing here knows
// about Bullet: the collider components of the engine wrap these.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace tov {

// Handle of a body in a PhysicsWorld. Ids are never reused, so ascending id order is
// creation order; value 0 means "no body".
struct BodyId {
  std::uint32_t value = 0;
  constexpr bool Valid() const { return value != 0; }
  friend constexpr auto operator<=>(BodyId, BodyId) = default;
};

// One bit per layer 0..31.
using LayerBits = std::uint32_t;
inline constexpr LayerBits kAllLayers = 0xFFFFFFFFu;
inline constexpr int kLayerCount = 32;
constexpr LayerBits LayerBit(int layer) { return LayerBits{1} << (layer & 31); }

enum class ShapeKind : std::uint8_t { Box, Sphere, Capsule, Mesh };

// A collider shape in the body's local space (before the body's scale).
struct ShapeDesc {
  ShapeKind kind = ShapeKind::Box;
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};  // Box: full edge lengths
  float radius = 0.5f;   // Sphere, Capsule
  float height = 2.0f;   // Capsule: end to end, both caps included
  int direction = 1;     // Capsule axis: 0 = x, 1 = y, 2 = z
  // Mesh (static bodies only): triangle list, three indices per triangle.
  std::vector<glm::vec3> vertices;
  std::vector<std::uint32_t> indices;

  static ShapeDesc Box(glm::vec3 center, glm::vec3 size);
  static ShapeDesc Sphere(glm::vec3 center, float radius);
  static ShapeDesc Capsule(glm::vec3 center, float radius, float height, int direction = 1);
  static ShapeDesc Mesh(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices);
};

struct BodyDesc {
  ShapeDesc shape;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  // Lossy scale: exact on boxes and meshes; a sphere's radius scales by the largest
  // absolute component; a capsule's radius by the larger of its two cross-axis components
  // and its height by its axis component. Scaled to nothing (0 on every axis), the body
  // takes part in no query and no contact until it grows again.
  glm::vec3 scale{1.0f};
  int layer = 0;  // 0..31
  bool isTrigger = false;
  bool enabled = true;
  // Static bodies are expected not to move (they go into the fast ray tree); moving them
  // still works but rebuilds that tree on the next query.
  bool isStatic = false;
  std::uint64_t userData = 0;
};

enum class QueryTriggers : std::uint8_t { Collide, Ignore };

struct RayHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};  // unit, facing the ray origin
  float distance = 0.0f;   // along the normalised direction
  BodyId body;
};

// Gathered prims of one tree cut at the height of one point, for rays from it in that plane:
// each with the directions in which such a ray could meet it, as a range of turns (a
// direction's turn grows with its angle from +x towards +z, 1 a quarter turn, 4 a whole
// one). Prims that do not reach the point's height are left out.
struct HorizontalFan {
  static constexpr std::uint32_t kNoFrame = 0xFFFFFFFFu;
  static constexpr float kEveryTurn = 4.0f;  // a span meaning every direction
  struct Entry {
    float low = 0.0f;   // first turn of the range, in [0, 4)
    float span = 0.0f;  // its width: turns from low to low + span (wrapping at 4) may meet it
    std::uint32_t prim = 0;
    std::uint32_t frame = kNoFrame;  // a box's: index into `boxFrames`
    bool upright = false;            // a box turned only about the vertical
  };
  // The point in the frame of a listed box (x, y, z, 0): the part of the box test that is
  // the same for every ray from it, worked out once.
  struct alignas(16) BoxFrame {
    float origin[4];
  };
  std::vector<Entry> entries;
  std::vector<BoxFrame> boxFrames;
};

// Unit directions in the horizontal plane whose turns, measured from `base`, run one way
// through [0, kMaxSpan]: a fan of rays such as a vision cone casts, as
// RayTree::RaycastHorizontalFan takes it.
struct HorizontalRays {
  static constexpr float kMaxSpan = 1.75f;
  const glm::vec3* dirs = nullptr;
  const float* turns = nullptr;  // each direction's turn from base
  std::size_t count = 0;
  float base = 0.0f;
  bool rising = true;  // turns grow with the index
};

// The prims that rays from the centre of one sphere, in its horizontal plane and not leaving
// it, could hit: gathered once for many rays (PhysicsWorld::GatherForRays). Stale once a
// tree it uses was rebuilt.
struct RayGather {
  glm::vec3 center{0.0f};
  float radius = 0.0f;
  LayerBits mask = 0;
  bool ignoreTriggers = false;
  // Whether a moving body could be on the mask; if not, the moving tree was neither
  // rebuilt nor gathered.
  bool usesMoving = false;
  std::uint64_t staticBuild = 0;  // the trees' build counts when gathered
  std::uint64_t movingBuild = 0;
  std::vector<std::uint32_t> staticPrims;
  std::vector<std::uint32_t> movingPrims;
  HorizontalFan staticFan;  // the same prims, for rays in the horizontal plane of the centre
  HorizontalFan movingFan;
};

enum class TriggerPhase : std::uint8_t { Enter, Stay, Exit };

struct TriggerEvent {
  TriggerPhase phase = TriggerPhase::Enter;
  BodyId trigger;  // the body that is a trigger
  BodyId other;    // the body inside it (may be a trigger too)
  friend bool operator==(const TriggerEvent&, const TriggerEvent&) = default;
};

// Character capsule, upright (y axis); all lengths in metres.
struct CapsuleParams {
  float radius = 0.5f;
  float height = 2.0f;              // end to end, caps included
  float stepOffset = 0.3f;          // tallest ledge climbed without a jump
  float slopeLimitDegrees = 45.0f;  // steepest ground walked up
  float skinWidth = 0.02f;          // gap kept to every surface
};

namespace CollisionFlag {
inline constexpr std::uint8_t None = 0;
inline constexpr std::uint8_t Sides = 1;
inline constexpr std::uint8_t Above = 2;
inline constexpr std::uint8_t Below = 4;
}  // namespace CollisionFlag

struct CharacterMoveResult {
  glm::vec3 position{0.0f};  // new capsule centre
  std::uint8_t flags = CollisionFlag::None;
  bool Grounded() const { return (flags & CollisionFlag::Below) != 0; }
};

}  // namespace tov
