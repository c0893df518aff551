#pragma once
// The game's entry to physics: ray and sphere queries over the colliders in the scene,
// the layer collision matrix, and the fixed-step system that mirrors colliders and
// delivers trigger contacts.
//
// Layer masks are bit masks over layers 0..31 (LayerMask::GetMask, 1 << layer).
//
// Trigger contacts: a pair (trigger, other) is tracked while both colliders are in the
// world, their layers interact, they overlap or touch, and at least one side belongs to
// a moving body (an object, or a child of one, that carries an enabled CharacterController
// or a Rigidbody). Every active, enabled component on both objects gets OnTriggerEnter once,
// OnTriggerStay on each later fixed step, and OnTriggerExit when the overlap ends or a side
// is disabled or destroyed. Fixed steps do not run while the time scale is 0, so neither
// do trigger contacts.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/layers.h"

namespace tov {

class Collider;
class Transform;
class PhysicsWorld;
struct RayGather;

enum class QueryTriggerInteraction : std::uint8_t { UseGlobal, Ignore, Collide };

struct RaycastHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};  // unit, facing the ray's origin
  float distance = 0.0f;   // from the origin along the normalised direction
  Collider* collider = nullptr;
  Transform* transform = nullptr;  // the collider's transform
};

struct Physics {
  inline static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // Closest hit of the ray within maxDistance (infinite allowed) among colliders on
  // `layerMask`. A zero or non-finite direction hits nothing. A ray that starts inside a
  // box, sphere or capsule passes out of it without hitting it.
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction,
                      RaycastHit* hit = nullptr, float maxDistance = kInfinity,
                      std::uint32_t layerMask = LayerMask::Everything,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      std::uint32_t layerMask = LayerMask::Everything,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Colliders on `layerMask` that overlap or touch the sphere, in the order they entered
  // the world (a stable, deterministic order).
  static std::vector<Collider*> OverlapSphere(
      const glm::vec3& center, float radius, std::uint32_t layerMask = LayerMask::Everything,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // The same into a caller-owned buffer (cleared first); returns the count.
  static int OverlapSphereNonAlloc(
      const glm::vec3& center, float radius, std::vector<Collider*>& results,
      std::uint32_t layerMask = LayerMask::Everything,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // While one is open, a query that follows another with no transform changed since does
  // not mirror the moving colliders again. For a run of queries in which the caller changes
  // no layer and no collider setting (one enemy's vision cone); each still gives the answer
  // it would give alone. Nestable.
  class QueryBatch {
   public:
    QueryBatch();
    ~QueryBatch();
    QueryBatch(const QueryBatch&) = delete;
    QueryBatch& operator=(const QueryBatch&) = delete;
  };

  // Many rays from one origin that stay within `radius` of it (an enemy's vision cone):
  // what they could hit on the mask is gathered once, and each ray then tests only that (a
  // ray in the origin's horizontal plane only what lies in its direction and at its height).
  // Each answer is Physics::Raycast's; a longer ray is simply cast as one. Gather again
  // when the origin moves or anything may have moved; the buffers are kept.
  class RayFan {
   public:
    RayFan();
    ~RayFan();
    RayFan(const RayFan& other);
    RayFan& operator=(const RayFan& other);
    void Gather(const glm::vec3& origin, float radius, std::uint32_t layerMask,
                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    bool Raycast(const glm::vec3& direction, RaycastHit* hit, float maxDistance) const;
    // Raycast for each direction, into the same place of `hits` (sized alike; empty for a
    // miss). One call costs less than as many single rays.
    void Raycast(std::span<const glm::vec3> directions, float maxDistance,
                 std::span<std::optional<RaycastHit>> hits) const;
    const glm::vec3& origin() const { return origin_; }

   private:
    glm::vec3 origin_{0.0f};
    std::unique_ptr<RayGather> gather_;
  };

  // The layer collision matrix: trigger contacts and character movement between the two
  // layers stop while ignored. Queries use their masks only.
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);

  // Whether queries with UseGlobal see trigger colliders.
  inline static bool queriesHitTriggers = true;

  // Mirrors every collider's transform, layer and settings into the world now (queries
  // and fixed steps do this themselves).
  static void SyncTransforms();

  // The world behind the components, for tools and benchmarks.
  static PhysicsWorld& world();
};

}  // namespace tov
