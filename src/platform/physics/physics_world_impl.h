#pragma once
// Private to src/platform/physics: the state behind PhysicsWorld, shared by its .cpp
// files. Never include it from outside this folder (it brings in Bullet).
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "platform/physics/physics_world.h"
#include "platform/physics/ray_tree.h"

namespace tov {

struct PhysicsBody {
  BodyId id;
  BodyDesc desc;               // as given, repaired; mesh data kept for scale changes
  bool inStaticTree = false;   // static bodies and every mesh
  glm::vec3 builtScale{0.0f};  // scale the Bullet shape was made for
  std::unique_ptr<btTriangleMesh> mesh;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;
  bool inWorld = false;
  bool placeStale = false;      // moved since Bullet last saw its transform and bounds
  std::uint64_t group = 0;      // SetGroup: parts of one moving body
  std::vector<TreePrim> prims;  // world space: one prim, or one per mesh triangle
};

class PhysicsWorld::Impl {
 public:
  Impl();
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  PhysicsBody* Find(BodyId id);
  const PhysicsBody* Find(BodyId id) const;

  void BuildShape(PhysicsBody& body);  // Bullet shape for the current scale
  // Marks the Bullet transform for renewal from the body transform at the next flush.
  void PlaceObject(PhysicsBody& body);
  // Brings the Bullet transforms and broadphase bounds of the bodies placed since up to
  // date. Only Bullet's own queries need them (character moves, trigger steps), so a body
  // moved many times between two of those is placed once.
  void FlushBounds();
  void BuildPrims(PhysicsBody& body);  // world-space prims from the body transform
  void SetInWorld(PhysicsBody& body, bool in);
  void TouchTrees(const PhysicsBody& body);  // geometry changed: rebuild its tree later
  void PatchFlags(const PhysicsBody& body);  // layer/trigger/enabled changed
  void RefreshTrees() const;                 // both
  void RefreshStatic() const;
  void RefreshMoving() const;
  // Whether the trees a gather used are still the ones it gathered from (refreshing them).
  bool GatherIsCurrent(const RayGather& gather) const;
  // A current gather's answer for a unit `dir` that stays inside its sphere.
  std::optional<RayHit> CastGathered(const RayGather& gather, const glm::vec3& origin,
                                     const glm::vec3& dir, float maxDistance) const;
  // A current gather's answer into `out` for a unit `dir` with y == 0 from its centre that
  // stays inside its sphere; false for a miss.
  bool CastHorizontal(const RayGather& gather, const glm::vec3& dir, float maxDistance,
                      RayHit& out) const;
  // Whether a ray of length maxDistance from `origin` stays in the sphere of a gather that
  // is still current.
  bool GatherHolds(const RayGather& gather, const glm::vec3& origin, float maxDistance) const;
  // Casts rays from a current gather's centre that form a horizontal fan
  // (RayTree::MakeHorizontalRays) into the fan scratch below; false for any other rays.
  bool CastHorizontalFan(const RayGather& gather, const glm::vec3& origin,
                         std::span<const glm::vec3> directions, float maxDistance) const;
  // The answers of the last CastHorizontalFan, ray by ray, to hit(i, found) or miss(i).
  template <class Hit, class Miss>
  void EachFanHit(const RayGather& gather, const glm::vec3& origin, std::size_t count, Hit& hit,
                  Miss& miss) const;

  bool RaycastUnit(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, LayerBits mask,
                   bool ignoreTriggers, std::uint32_t ignoreBody, RayHit& out) const;

  // Whether the character controller collides with this Bullet object: not with
  // `ignoreBody` nor with the rest of its group.
  bool Blocks(const btCollisionObject* object, LayerBits mask, std::uint32_t ignoreBody) const;
  // Whether body `id` is `ignoreBody` or another part of its group.
  bool SameBody(std::uint32_t id, std::uint32_t ignoreBody) const;

  CharacterMoveResult Move(const CapsuleParams& capsule, const glm::vec3& position,
                           const glm::vec3& motion, LayerBits mask, std::uint32_t ignoreBody);

  // Bullet's default pools (4096 manifolds and 4096 algorithms, 4.4 MB, all touched at
  // construction) are sized for rigid-body piles. Our queries hold a few at a time, and a
  // full pool falls back to the heap.
  static btDefaultCollisionConstructionInfo SmallPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 64;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
    return info;
  }
  btDefaultCollisionConfiguration config{SmallPools()};
  btCollisionDispatcher dispatcher{&config};
  btNullPairCache pairCache;  // no dynamics: pairs are found on demand
  btDbvtBroadphase broadphase{&pairCache};
  btCollisionWorld world{&dispatcher, &broadphase, &config};

  std::vector<std::unique_ptr<PhysicsBody>> bodies;  // index = id - 1; removed = null
  std::vector<std::uint32_t> staleBounds;            // ids of bodies with placeStale
  std::size_t live = 0;

  // Ids of removed bodies are reused, so the slots stay as many as the most bodies alive at
  // once, however many a run creates. An id waits two trigger steps first: the step after
  // its removal may still report its pairs' Exit events, and the caller reads those events
  // until the step after that.
  BodyId TakeId();
  void RetireId(std::uint32_t id);
  void AgeRetiredIds();
  std::vector<std::uint32_t> freeIds;   // sorted, largest first: the smallest is reused first
  std::vector<std::uint32_t> retiring;  // removed since the last trigger step
  std::vector<std::uint32_t> retired;   // removed before it; free after the next one

  // Ids of the bodies that are triggers, ascending: a trigger step visits only these.
  // Likewise those outside the static tree, the few that the moving tree and its stand-in
  // look at among the level's many.
  void NoteKind(const PhysicsBody& body);  // after its trigger or static flag changed
  void ForgetKind(std::uint32_t id);
  std::vector<std::uint32_t> triggerIds;
  std::vector<std::uint32_t> movingIds;

  mutable RayTree staticTree;
  mutable RayTree movingTree;
  mutable bool staticDirty = false;
  mutable bool movingDirty = false;
  // Count rebuilds, so a RayGather knows it is stale.
  mutable std::uint64_t staticBuilds = 0;
  mutable std::uint64_t movingBuilds = 0;
  // Every layer a moving body may be on: those of the last built moving tree and of every
  // moving body touched since. A query whose mask misses them all needs no moving tree.
  mutable LayerBits movingLayers = 0;
  mutable std::vector<TreePrim> treePrims;  // gathered for a rebuild, kept for the next
  // Scratch of CastHorizontalFan, kept for the next fan.
  mutable std::vector<glm::vec3> fanDirs;
  mutable std::vector<float> fanTurns;
  mutable std::vector<TreeRayResult> staticFanHits;
  mutable std::vector<TreeRayResult> movingFanHits;

  // Trigger pairs (trigger id, other id) of the last step, sorted.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> nextPairs;
  std::vector<std::uint32_t> candidates;
  std::vector<std::int8_t> movingCache;
  std::vector<TriggerEvent> events;
};

template <class Hit, class Miss>
void PhysicsWorld::Impl::EachFanHit(const RayGather& gather, const glm::vec3& origin,
                                    std::size_t count, Hit& hit, Miss& miss) const {
  for (std::size_t i = 0; i < count; ++i) {
    const TreeRayResult& s = staticFanHits[i];
    const TreeRayResult* nearest = s.prim != TreeRayResult::kNoPrim ? &s : nullptr;
    const RayTree* tree = &staticTree;
    // As CastGathered settles it: the moving body only when strictly nearer.
    if (gather.usesMoving && movingFanHits[i].prim != TreeRayResult::kNoPrim &&
        (!nearest || movingFanHits[i].distance < nearest->distance)) {
      nearest = &movingFanHits[i];
      tree = &movingTree;
    }
    if (!nearest) {
      miss(i);
      continue;
    }
    hit(i, RayHit{origin + fanDirs[i] * nearest->distance, nearest->normal, nearest->distance,
                  BodyId{tree->BodyOf(nearest->prim)}});
  }
}

template <class Hit, class Miss>
void PhysicsWorld::RaycastGatheredEach(const RayGather& gather, const glm::vec3& origin,
                                       std::span<const glm::vec3> directions, float maxDistance,
                                       Hit&& hit, Miss&& miss) const {
  // Nothing can change between two of these rays: the gather is as current for all.
  const bool usable = impl_->GatherHolds(gather, origin, maxDistance);
  // From the centre, horizontal and running one way (a cone's rays): the prims meet the
  // rays of their ranges at once.
  if (usable && origin == gather.center &&
      impl_->CastHorizontalFan(gather, origin, directions, maxDistance)) {
    impl_->EachFanHit(gather, origin, directions.size(), hit, miss);
    return;
  }
  for (std::size_t i = 0; i < directions.size(); ++i) {
    const std::optional<RayHit> found =
        CastOneGathered(gather, origin, directions[i], maxDistance, usable);
    if (found)
      hit(i, *found);
    else
      miss(i);
  }
}

}  // namespace tov
