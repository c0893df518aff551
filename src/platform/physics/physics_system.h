#pragma once
// Private to src/platform/physics: the bridge between collider components and the
// PhysicsWorld. It owns the world, mirrors colliders into it and delivers trigger
// contacts on fixed steps.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/ref.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/physics_world.h"

namespace tov {

class Collider;
class Component;
class Transform;
enum class TriggerPhase : std::uint8_t;

class PhysicsSystem {
 public:
  static PhysicsSystem& Get();

  PhysicsWorld& world() { return *world_; }

  void Register(Collider& c);
  // Leaves the world; the contacts it was in end with Exit events.
  void Unregister(Collider& c, bool reportExits = true);
  // Delivers the collider's outstanding Exit events while it still exists.
  void Destroyed(Collider& c);
  // A Rigidbody or CharacterController came or went: moving-body status must be redone.
  void MovingBodiesChanged() { ++movingEpoch_; }

  // Brings the world up to date before a query. The first sync of a frame looks at every
  // collider; later ones only at the moved and the moving ones.
  void Sync();
  void SyncAll();
  void SyncOne(Collider& c);
  void BeginBatch();
  void EndBatch();

  Collider* ColliderOf(BodyId id) const {
    return id.value != 0 && id.value <= byBody_.size() ? byBody_[id.value - 1] : nullptr;
  }

  void FixedStep();
  void Reset();

 private:
  struct PendingExit {
    Ref<Collider> trigger;
    Ref<Collider> other;
  };

  PhysicsSystem();
  void EnsureRegistered();
  bool IsMovingBody(const Collider& c) const { return BodyGroup(c) != 0; }
  // The moving body the collider is part of: its nearest object (itself or a parent) that
  // carries a Rigidbody or a CharacterController, as a group id; 0 when there is none.
  std::uint64_t BodyGroup(const Collider& c) const;
  void UpdateBody(Collider& c);
  void SyncMoved();
  void Unwatch(Collider& c);
  void MakeMobile(Collider& c);
  void Deliver(TriggerPhase phase, Collider& trigger, Collider& other);
  static void Send(TriggerPhase phase, Component& receiver, Collider& other);
  void FlushPendingExits(const Collider* only = nullptr);

  std::unique_ptr<PhysicsWorld> world_;
  std::vector<Collider*> byBody_;     // index = body id - 1; null once left
  std::vector<Collider*> colliders_;  // everything in the world
  std::vector<Collider*> mobile_;     // kept out of the static tree
  std::vector<Collider*> bodies_;     // parts of moving bodies; checked before each query
  std::unordered_multimap<const Transform*, Collider*> byTransform_;  // what is in the world
  std::vector<Transform*> moved_;  // Transform::TakeMoved's list, kept for its storage
  std::uint64_t movingEpoch_ = 1;
  std::int64_t syncedFrame_ = -1;
  std::uint64_t syncedChanges_ = ~std::uint64_t{0};
  std::uint64_t syncedEpoch_ = 0;
  int batchDepth_ = 0;
  bool batchSynced_ = false;  // a query of the open batch has synced
  std::vector<PendingExit> pendingExits_;
  std::vector<TriggerEvent> delivering_;
  std::size_t deliverIndex_ = 0;
  bool inDelivery_ = false;
  bool registered_ = false;
};

}  // namespace tov
