#pragma once
// The collision world: colliders, layer filtering, ray and sphere queries, trigger
// contacts and the character controller's collide-and-slide. No rigid-body dynamics.
//
// Rays against static bodies go through our own bounding volume hierarchy with exact
// primitive tests; moving bodies sit in a second small tree rebuilt lazily after they
// move. Both use the same exact tests, so a ray's answer never depends on whether a body
// is static. Trigger contacts and character sweeps go through Bullet, which holds every
// enabled body.
//
// Single-threaded: every call, queries included, comes from one thread (queries rebuild a
// tree lazily after changes).
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/physics/layer_matrix.h"
#include "platform/physics/physics_types.h"

namespace tov {

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;
  PhysicsWorld(PhysicsWorld&&) noexcept;
  PhysicsWorld& operator=(PhysicsWorld&&) noexcept;

  // Bad shape data (negative sizes, out-of-range indices, a moving mesh, a layer outside
  // 0..31) is logged and repaired; Add always returns a valid id.
  BodyId Add(const BodyDesc& desc);
  // Unknown ids are ignored (logged). Pairs that the body was in end with an Exit event
  // on the next StepTriggers.
  void Remove(BodyId id);
  bool Contains(BodyId id) const;
  std::size_t BodyCount() const;

  void SetTransform(BodyId id, const glm::vec3& position, const glm::quat& rotation,
                    const glm::vec3& scale);
  void SetEnabled(BodyId id, bool enabled);
  void SetLayer(BodyId id, int layer);
  void SetTrigger(BodyId id, bool isTrigger);
  // New shape, same body: ongoing trigger pairs continue. Meshes stay static.
  void SetShape(BodyId id, const ShapeDesc& shape);
  // Moves the body between the static ray tree and the moving one.
  void SetStatic(BodyId id, bool isStatic);
  // Bodies that share a non-zero group are parts of one moving body (the colliders carried
  // under one character or rigidbody): they never form trigger pairs with each other, and
  // CharacterMove ignores every body of its ignoreBody's group. 0 (the default) is none.
  void SetGroup(BodyId id, std::uint64_t group);
  std::uint64_t Group(BodyId id) const;  // 0 for an unknown id

  // Read back what a body was given (nullptr for an unknown id).
  const BodyDesc* Desc(BodyId id) const;

  LayerMatrix& Layers() { return layers_; }
  const LayerMatrix& Layers() const { return layers_; }
  void IgnoreLayerCollision(int a, int b, bool ignore = true) {
    layers_.IgnoreLayerCollision(a, b, ignore);
  }

  // Closest hit along `direction` (any length; zero or non-finite gives no hit) within
  // `maxDistance` (may be infinite). A ray that starts inside a box, sphere or capsule
  // passes out of it without hitting it; mesh triangles are two-sided.
  std::optional<RayHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                float maxDistance = std::numeric_limits<float>::infinity(),
                                LayerBits layerMask = kAllLayers,
                                QueryTriggers triggers = QueryTriggers::Collide) const;

  // Gathers what rays on `layerMask` from the sphere's centre, in its horizontal plane and
  // not leaving it, could hit, for RaycastGathered. The gather's buffers are reused.
  void GatherForRays(const glm::vec3& center, float radius, LayerBits layerMask,
                     QueryTriggers triggers, RayGather& out) const;
  // The same answer as Raycast with the gather's mask and triggers. Only a ray of the
  // gather's plane from its centre that stays inside the sphere tests just the gathered
  // prims; any other ray, or any ray of a gather the trees have changed since, is cast as
  // Raycast.
  std::optional<RayHit> RaycastGathered(const RayGather& gather, const glm::vec3& origin,
                                        const glm::vec3& direction, float maxDistance) const;
  // RaycastGathered from the gather's centre into `hit`, false for a miss: the short way for
  // a single ray of its plane (a cone's edge-finding rays).
  bool RaycastFromCenter(const RayGather& gather, const glm::vec3& direction, float maxDistance,
                         RayHit& hit) const;
  // RaycastGathered for each direction, into the same place of `hits` (sized alike): the
  // checks that hold for all of them are made once.
  void RaycastGathered(const RayGather& gather, const glm::vec3& origin,
                       std::span<const glm::vec3> directions, float maxDistance,
                       std::span<std::optional<RayHit>> hits) const;
  // The same, each answer handed on as it is found, hit(i, found) or miss(i), to a caller
  // that keeps its hits in a form of its own: each is then written once. Defined in
  // physics_world_impl.h, for the physics folder's own callers.
  template <class Hit, class Miss>
  void RaycastGatheredEach(const RayGather& gather, const glm::vec3& origin,
                           std::span<const glm::vec3> directions, float maxDistance, Hit&& hit,
                           Miss&& miss) const;

  // Bodies that overlap or touch the sphere, in ascending id order (ids of removed bodies
  // are reused smallest first, so bodies added together keep their creation order).
  std::vector<BodyId> OverlapSphere(const glm::vec3& center, float radius,
                                    LayerBits layerMask = kAllLayers,
                                    QueryTriggers triggers = QueryTriggers::Collide) const;
  // The same into a caller-owned buffer (cleared first), for per-frame use.
  void OverlapSphere(const glm::vec3& center, float radius, LayerBits layerMask,
                     QueryTriggers triggers, std::vector<BodyId>& out) const;

  // One fixed physics step of trigger contacts. A pair (trigger, other) counts when both
  // are enabled, their layers interact in Layers(), they overlap or touch, and
  // isMovingBody(trigger) or isMovingBody(other), and they are not of one group. Each
  // tracked pair gives one event per step: Enter on its first step, Stay on each later
  // one, Exit on the first step it no longer counts (apart, disabled, removed, layers
  // ignored, grouped). Two triggers that overlap
  // give two pairs. Events are sorted by (trigger, other). The returned buffer is reused
  // by the next call.
  const std::vector<TriggerEvent>& StepTriggers(const std::function<bool(BodyId)>& isMovingBody);
  // Stops tracking every pair the body is in, without Exit events, and returns them as
  // (trigger, other) in step order: for a caller that reports those exits itself.
  std::vector<std::pair<BodyId, BodyId>> TakePairs(BodyId id);

  // Collide-and-slide of an upright capsule whose centre is at `position` by `motion`,
  // against enabled non-trigger bodies on `layerMask`, ignoring `ignoreBody` (the
  // character's own collider) and the other bodies of its group. Pushes out of
  // penetration first, climbs ledges up to stepOffset, treats ground steeper than the
  // slope limit as wall, keeps skinWidth away from surfaces. Below = blocked from below
  // (grounded), Sides, Above.
  CharacterMoveResult CharacterMove(const CapsuleParams& capsule, const glm::vec3& position,
                                    const glm::vec3& motion, LayerBits layerMask = kAllLayers,
                                    BodyId ignoreBody = {});

  class Impl;  // opaque; defined inside the physics folder

 private:
  // One ray of RaycastGatheredEach that is not of a fan; `usable` whether the gather is
  // current and holds rays of that length from `origin`.
  std::optional<RayHit> CastOneGathered(const RayGather& gather, const glm::vec3& origin,
                                        const glm::vec3& direction, float maxDistance,
                                        bool usable) const;

  std::unique_ptr<Impl> impl_;
  LayerMatrix layers_;
};

}  // namespace tov
