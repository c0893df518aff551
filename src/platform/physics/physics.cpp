/*
 * Mirrors colliders into a PhysicsWorld, answers ray and sphere queries from it and delivers
 * trigger contacts to components on fixed steps. Register gives a collider a body and enters it in
 * the lookup tables; Unregister undoes this and by default queues Exits for its open contacts.
 * Queries sync first, and Sync picks the cheapest sufficient pass by comparing the frame, the
 * moving-body epoch and the transform change count with those of the last sync. FixedStep syncs in
 * full, flushes queued Exits, steps the triggers, delivers the events and flushes again. The
 * tables hold raw pointers, so a collider has to leave them before it is freed.
 */
#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/guard.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/rigidbody.h"

namespace tov {

namespace {

// UseGlobal leaves the switch and reads queriesHitTriggers at the time of the call, so a changed
// flag counts from the next query on.
QueryTriggers Resolve(QueryTriggerInteraction q) {
  switch (q) {
    case QueryTriggerInteraction::Ignore: return QueryTriggers::Ignore;
    case QueryTriggerInteraction::Collide: return QueryTriggers::Collide;
    case QueryTriggerInteraction::UseGlobal: break;
  }
  return Physics::queriesHitTriggers ? QueryTriggers::Collide : QueryTriggers::Ignore;
}

const char* HookName(TriggerPhase phase) {
  switch (phase) {
    case TriggerPhase::Enter: return "OnTriggerEnter";
    case TriggerPhase::Stay: return "OnTriggerStay";
    case TriggerPhase::Exit: break;
  }
  return "OnTriggerExit";
}

// LayerBit would wrap layer 40 round to 8; here it becomes 0, as the message in Register says.
int ValidLayer(int layer) { return layer >= 0 && layer < kLayerCount ? layer : 0; }

// The world's hit in the game's terms, written to `hit` when asked for.
void ReportHit(PhysicsSystem& sys, const RayHit& found, RaycastHit& hit) {
  hit.point = found.point;
  hit.normal = found.normal;
  hit.distance = found.distance;
  // A body added directly through Physics::world() has no collider here; the hit then still has
  // its point, normal and distance, but a null collider and transform.
  hit.collider = sys.ColliderOf(found.body);
  hit.transform = hit.collider ? hit.collider->transform() : nullptr;
}

bool ReportHit(PhysicsSystem& sys, const std::optional<RayHit>& found, RaycastHit* hit) {
  if (!found) return false;
  if (hit) ReportHit(sys, *found, *hit);
  return true;
}

}  // namespace

// ---- the system ----------------------------------------------------------------------------

PhysicsSystem& PhysicsSystem::Get() {
  // Never freed: colliders still alive at exit may leave it from their destructors.
  static PhysicsSystem* system = new PhysicsSystem();
  return *system;
}

PhysicsSystem::PhysicsSystem() : world_(std::make_unique<PhysicsWorld>()) {
  // From the first query on, not the first collider: a query remembers the frame it synced,
  // and a world reset starts the frame count again.
  World::AddResetHook("physics", [] { Get().Reset(); });
}

void PhysicsSystem::EnsureRegistered() {
  if (registered_) return;
  registered_ = true;
  World::AddSystem("physics", SystemPhase::FixedStep, 0, [] { Get().FixedStep(); });
}

// Walks from the collider's own object towards the root and stops at the first carrier, so the
// nearest one wins: with enabled Rigidbodies on a vehicle and on its turret, a collider below the
// turret gets the turret's group. A disabled Rigidbody is passed over.
std::uint64_t PhysicsSystem::BodyGroup(const Collider& c) const {
  for (const Transform* t = c.transform(); t; t = t->parent()) {
    for (const auto& comp : t->gameObject()->components()) {
      if (comp->isBeingDestroyed()) continue;
      const bool carries =
          (dynamic_cast<const Rigidbody*>(comp.get()) && comp->isActiveAndEnabled()) ||
          (dynamic_cast<const CharacterController*>(comp.get()) &&
           static_cast<const CharacterController*>(comp.get())->inWorld());
      // Colliders under one carrier are parts of one body; any stable unique value of the
      // carrier serves, and it is looked up again whenever carriers come or go.
      if (carries) return reinterpret_cast<std::uintptr_t>(t->gameObject());
    }
  }
  return 0;
}

// Stores the epoch and hierarchy count it worked from, which is how SyncOne knows when to call it
// again. A collider that loses its carrier leaves bodies_ but stays mobile until it is
// unregistered or the system is reset.
void PhysicsSystem::UpdateBody(Collider& c) {
  c.movingEpoch_ = movingEpoch_;
  c.syncedHierarchy_ = Transform::HierarchyChangeCount();
  const std::uint64_t group = BodyGroup(c);
  const bool movingBody = group != 0;
  if (movingBody != c.movingBody_) {
    c.movingBody_ = movingBody;
    if (movingBody)
      bodies_.push_back(&c);
    else
      std::erase(bodies_, &c);
  }
  // Tested apart from movingBody_, because a collider moved from one carrier to another changes
  // group while it stays part of a moving body.
  if (group != c.group_) {
    c.group_ = group;
    world_->SetGroup(c.body_, group);
  }
  if (c.movingBody_) MakeMobile(c);
}

void PhysicsSystem::MakeMobile(Collider& c) {
  if (c.mobile_) return;
  c.mobile_ = true;
  world_->SetStatic(c.body_, false);
  mobile_.push_back(&c);
}

void PhysicsSystem::Register(Collider& c) {
  EnsureRegistered();
  // A collider that already has a body keeps it; a second one would leave duplicate entries in the
  // tables.
  if (c.body_.Valid()) return;
  GameObject* go = c.gameObject();
  Transform* t = go->transform();
  if (go->layer < 0 || go->layer >= kLayerCount)
    Debug::Log("Physics: '" + go->name + "' has layer " + std::to_string(go->layer) +
               " outside 0..31; its collider uses layer 0");
  BodyDesc desc;
  desc.shape = c.Shape();
  desc.position = t->position();
  desc.rotation = t->rotation();
  desc.scale = t->lossyScale();
  desc.layer = ValidLayer(go->layer);
  desc.isTrigger = c.isTrigger;
  // Each body starts static; UpdateBody at the end makes it mobile if it has a carrier.
  desc.isStatic = true;
  const bool isController = dynamic_cast<CharacterController*>(&c) != nullptr;
  // The controller must count as present while the moving-body test below runs.
  c.body_ = world_->Add(desc);
  // Other colliders under this controller may now belong to its body, and the new epoch makes the
  // next sync check them. It is raised before UpdateBody below, so this collider already records
  // the new value.
  if (isController) MovingBodiesChanged();
  c.ShapeSynced();
  // These copies match what went into the BodyDesc, so the next SyncOne finds nothing to push. The
  // layer is kept as the object has it, not as ValidLayer corrected it, or an out-of-range layer
  // would look changed at each sync.
  c.syncedVersion_ = t->worldVersion();
  c.syncedLayer_ = go->layer;
  c.syncedTrigger_ = c.isTrigger;
  c.enteredFrame_ = Time::frameCount;
  c.mobile_ = false;
  c.movingBody_ = false;
  c.group_ = 0;
  // Ids start at 1 and body n sits at index n - 1, so id 5 needs a size of at least 5. Gaps are
  // filled with null, which ColliderOf returns for ids without a collider.
  if (byBody_.size() < c.body_.value) byBody_.resize(c.body_.value, nullptr);
  byBody_[c.body_.value - 1] = &c;
  colliders_.push_back(&c);
  // Remembered so that Unwatch searches byTransform_ under the same key and ends the watch on the
  // same transform.
  c.watched_ = t;
  t->WatchMoves(true);
  byTransform_.emplace(t, &c);
  UpdateBody(c);
}

void PhysicsSystem::Unregister(Collider& c, bool reportExits) {
  if (!c.body_.Valid()) return;
  const BodyId id = c.body_;
  // Taken before the body is removed, and turned into colliders before byBody_ is cleared below;
  // after that ColliderOf would give null for this side and its Exits would be lost.
  std::vector<std::pair<BodyId, BodyId>> taken = world_->TakePairs(id);
  if (!reportExits) taken.clear();
  for (const auto& [trigger, other] : taken) {
    // Two triggers give two pairs; one Exit reaches each side.
    const bool mirrored =
        std::find(taken.begin(), taken.end(), std::make_pair(other, trigger)) != taken.end();
    // If bodies 3 and 7 are both triggers, the pairs are (3, 7) and (7, 3); the second is skipped
    // because 3 < 7.
    if (mirrored && other < trigger) continue;
    // A pair whose Enter is still waiting in this step's list never started for the game.
    if (inDelivery_) {
      bool enterPending = false;
      // Starts after deliverIndex_: the event at that index is already being delivered, so its
      // Enter may have reached the game and needs its Exit.
      for (std::size_t i = deliverIndex_ + 1; i < delivering_.size(); ++i) {
        const TriggerEvent& e = delivering_[i];
        if (e.phase == TriggerPhase::Enter && ((e.trigger == trigger && e.other == other) ||
                                               (e.trigger == other && e.other == trigger)))
          enterPending = true;
      }
      if (enterPending) continue;
    }
    Collider* t = ColliderOf(trigger);
    Collider* o = ColliderOf(other);
    if (t && o) pendingExits_.push_back({Ref<Collider>(t), Ref<Collider>(o)});
  }
  world_->Remove(id);
  byBody_[id.value - 1] = nullptr;
  std::erase(colliders_, &c);
  if (c.mobile_) std::erase(mobile_, &c);
  if (c.movingBody_) std::erase(bodies_, &c);
  Unwatch(c);
  c.body_ = BodyId{};
  c.mobile_ = false;
  c.movingBody_ = false;
  // Colliders below this controller lose their carrier, so their groups must be worked out again
  // at the next sync.
  if (dynamic_cast<CharacterController*>(&c)) MovingBodiesChanged();
  // A collider on its way out must hear its exits now: it will not exist at the next step.
  if (reportExits && c.isBeingDestroyed()) FlushPendingExits(&c);
  // Exits queued earlier can name this collider too, for instance when the other side left first;
  // a silent removal drops those as well.
  if (!reportExits) {
    std::erase_if(pendingExits_, [&c](const PendingExit& p) {
      return p.trigger.get() == &c || p.other.get() == &c;
    });
  }
}

// Covers a collider that was disabled earlier and whose Exits still wait for the next step.
// Unregister would return at once for it, as its body is already gone.
void PhysicsSystem::Destroyed(Collider& c) { FlushPendingExits(&c); }

void PhysicsSystem::Unwatch(Collider& c) {
  if (!c.watched_) return;
  // Several colliders can share one transform, so the range is searched for this collider's own
  // entry and the others stay.
  const auto [first, last] = byTransform_.equal_range(c.watched_);
  for (auto it = first; it != last; ++it) {
    if (it->second != &c) continue;
    byTransform_.erase(it);
    break;
  }
  c.watched_->WatchMoves(false);
  c.watched_ = nullptr;
}

// Compares the collider with the values last pushed and sends just the differences, so one with
// nothing changed makes no call into the world.
void PhysicsSystem::SyncOne(Collider& c) {
  GameObject* go = c.gameObject();
  Transform* t = go->transform();
  if (go->layer != c.syncedLayer_) {
    c.syncedLayer_ = go->layer;
    world_->SetLayer(c.body_, ValidLayer(go->layer));
  }
  if (c.isTrigger != c.syncedTrigger_) {
    c.syncedTrigger_ = c.isTrigger;
    world_->SetTrigger(c.body_, c.isTrigger);
  }
  const std::uint64_t version = t->worldVersion();
  // Whether it is part of a moving body depends on its ancestors and their carriers, not on
  // where they stand.
  if (c.movingEpoch_ != movingEpoch_ || c.syncedHierarchy_ != Transform::HierarchyChangeCount())
    UpdateBody(c);
  if (c.ShapeChanged()) {
    world_->SetShape(c.body_, c.Shape());
    c.ShapeSynced();
  }
  if (version != c.syncedVersion_) {
    c.syncedVersion_ = version;
    world_->SetTransform(c.body_, t->position(), t->rotation(), t->lossyScale());
    // Placed while being created is still static; moved later, it leaves the static tree
    // so that its moves do not rebuild the level's tree.
    if (Time::frameCount != c.enteredFrame_) MakeMobile(c);
  }
}

void PhysicsSystem::SyncAll() {
  // SyncOne may append to mobile_, never to colliders_.
  for (std::size_t i = 0; i < colliders_.size(); ++i) SyncOne(*colliders_[i]);
  Transform::TakeMoved(moved_);  // all seen already
  syncedFrame_ = Time::frameCount;
  syncedChanges_ = Transform::GlobalChangeCount();
  syncedEpoch_ = movingEpoch_;
}

// Sync calls this when the frame and epoch still match the last full pass, so just the change
// count needs renewing at the end. A moved transform without a collider in the world finds an
// empty range.
void PhysicsSystem::SyncMoved() {
  Transform::TakeMoved(moved_);
  for (const Transform* t : moved_) {
    const auto [first, last] = byTransform_.equal_range(t);
    for (auto it = first; it != last; ++it) SyncOne(*it->second);
  }
  // The moving bodies too: the game switches their layers mid-frame. Whatever else changed
  // in place waits for the next frame's whole sync, as colliders promise.
  for (std::size_t i = 0; i < bodies_.size(); ++i) SyncOne(*bodies_[i]);
  syncedChanges_ = Transform::GlobalChangeCount();
}

void PhysicsSystem::Sync() {
  // A new epoch needs the full pass even within a frame, since a carrier that came or went can
  // affect colliders that neither moved nor were in bodies_.
  if (syncedFrame_ != Time::frameCount || syncedEpoch_ != movingEpoch_) {
    SyncAll();
    batchSynced_ = batchDepth_ > 0;
    return;
  }
  if (syncedChanges_ != Transform::GlobalChangeCount()) {
    SyncMoved();
    batchSynced_ = batchDepth_ > 0;
    return;
  }
  // Comes after the change count test, so a transform moved inside an open batch is still picked
  // up. In a batch with nothing moving, the first query checks bodies_ and the second returns
  // here.
  if (batchSynced_) return;
  // Nothing moved: only the moving bodies, whose layers the game switches mid-frame. No
  // transform changed since the last sync, so only their settings can be stale.
  for (std::size_t i = 0; i < bodies_.size(); ++i) {
    Collider& c = *bodies_[i];
    if (c.gameObject()->layer != c.syncedLayer_ || c.isTrigger != c.syncedTrigger_ ||
        c.movingEpoch_ != movingEpoch_ || c.syncedHierarchy_ != Transform::HierarchyChangeCount() ||
        c.ShapeChanged())
      SyncOne(c);
  }
  batchSynced_ = batchDepth_ > 0;
}

// Only the outermost batch clears the flag: depth 0 to 1 makes the next query check the moving
// bodies, while 1 to 2 keeps what the outer batch has already synced.
void PhysicsSystem::BeginBatch() {
  if (batchDepth_++ == 0) batchSynced_ = false;
}

// The depth test keeps an unmatched call from driving the count below zero, which would stop the
// next BeginBatch from seeing 0.
void PhysicsSystem::EndBatch() {
  if (batchDepth_ > 0 && --batchDepth_ == 0) batchSynced_ = false;
}

Physics::RayFan::RayFan() : gather_(std::make_unique<RayGather>()) {}
// Defined here because physics.h only forward-declares RayGather, and unique_ptr needs the
// complete type to delete it.
Physics::RayFan::~RayFan() = default;
// Each fan owns its own gather. Declaring the copies suppresses the implicit moves, so moving a
// fan copies it too and gather_ is never left null.
Physics::RayFan::RayFan(const RayFan& other)
    : origin_(other.origin_), gather_(std::make_unique<RayGather>(*other.gather_)) {}
Physics::RayFan& Physics::RayFan::operator=(const RayFan& other) {
  origin_ = other.origin_;
  *gather_ = *other.gather_;
  return *this;
}

// The mask and the trigger choice are fixed here for the rays that follow; changing
// queriesHitTriggers afterwards has no effect until the next Gather.
void Physics::RayFan::Gather(const glm::vec3& origin, float radius, std::uint32_t layerMask,
                             QueryTriggerInteraction triggers) {
  PhysicsSystem& sys = PhysicsSystem::Get();
  sys.Sync();
  origin_ = origin;
  sys.world().GatherForRays(origin, radius, layerMask, Resolve(triggers), *gather_);
}

bool Physics::RayFan::Raycast(const glm::vec3& direction, RaycastHit* hit,
                              float maxDistance) const {
  PhysicsSystem& sys = PhysicsSystem::Get();
  sys.Sync();
  RayHit found;
  // On a miss `hit` keeps its old contents, unlike the span version below, which empties the slot.
  if (!sys.world().RaycastFromCenter(*gather_, direction, maxDistance, found)) return false;
  if (hit) ReportHit(sys, found, *hit);
  return true;
}

// Casts as many rays as the shorter span holds: 64 directions with room for 60 hits give 60 rays,
// and the last 4 directions are not cast.
void Physics::RayFan::Raycast(std::span<const glm::vec3> directions, float maxDistance,
                              std::span<std::optional<RaycastHit>> hits) const {
  PhysicsSystem& sys = PhysicsSystem::Get();
  sys.Sync();
  // Each hit is written straight into its place, in place: a whole hit built aside and
  // copied in stalls on the copy.
  sys.world().RaycastGatheredEach(
      *gather_, origin_, directions.first(std::min(directions.size(), hits.size())), maxDistance,
      [&](std::size_t i, const RayHit& found) {
        std::optional<RaycastHit>& hit = hits[i];
        // A slot still filled from an earlier call is reused as it is; ReportHit overwrites all
        // the fields of RaycastHit, so nothing old shows through.
        if (!hit) hit.emplace();
        ReportHit(sys, found, *hit);
      },
      [&](std::size_t i) { hits[i].reset(); });
}

Physics::QueryBatch::QueryBatch() { PhysicsSystem::Get().BeginBatch(); }
Physics::QueryBatch::~QueryBatch() { PhysicsSystem::Get().EndBatch(); }

void PhysicsSystem::Send(TriggerPhase phase, Component& receiver, Collider& other) {
  const auto what = [&] {
    return std::string(HookName(phase)) + " of '" + receiver.gameObject()->name + "'";
  };
  Guard(what, [&] {
    switch (phase) {
      case TriggerPhase::Enter: receiver.OnTriggerEnter(other); break;
      case TriggerPhase::Stay: receiver.OnTriggerStay(other); break;
      case TriggerPhase::Exit: receiver.OnTriggerExit(other); break;
    }
  });
}

void PhysicsSystem::Deliver(TriggerPhase phase, Collider& trigger, Collider& other) {
  std::vector<Component*> receivers;
  auto sendAll = [&](GameObject* go, Collider& about) {
    if (!go) return;
    receivers.clear();
    // Pointers are collected first because a handler may add components, which could reallocate
    // the list being walked. Whether a receiver is still active is tested just before its own
    // call, so one that an earlier handler disabled gets nothing.
    for (const auto& comp : go->components()) receivers.push_back(comp.get());
    for (Component* r : receivers)
      if (!r->isBeingDestroyed() && r->isActiveAndEnabled()) Send(phase, *r, about);
  };
  GameObject* triggerObject = trigger.gameObject();
  GameObject* otherObject = other.gameObject();
  sendAll(triggerObject, other);
  // Two colliders on one object would otherwise send each of its components the same contact
  // twice.
  if (otherObject != triggerObject) sendAll(otherObject, trigger);
}

void PhysicsSystem::FlushPendingExits(const Collider* only) {
  // Handlers may disable more colliders (appending here): index, never iterators.
  for (std::size_t i = 0; i < pendingExits_.size();) {
    const PendingExit& p = pendingExits_[i];
    if (only && p.trigger.get() != only && p.other.get() != only) {
      ++i;
      continue;
    }
    // Copied because the erase below invalidates `p`. The entry is gone before the handlers run,
    // so a flush started from inside one cannot deliver it again; `i` stays put, as the next entry
    // slides into its place.
    const PendingExit exit = p;
    pendingExits_.erase(pendingExits_.begin() + static_cast<std::ptrdiff_t>(i));
    if (exit.trigger && exit.other) Deliver(TriggerPhase::Exit, *exit.trigger, *exit.other);
  }
}

void PhysicsSystem::FixedStep() {
  SyncAll();
  // Flushed before the triggers step, so a collider disabled and enabled again between steps hears
  // its old Exit before a new Enter.
  FlushPendingExits();
  delivering_ = world_->StepTriggers([this](BodyId id) {
    const Collider* c = ColliderOf(id);
    return c && c->movingBody_;
  });
  inDelivery_ = true;
  // The index is a member so that Unregister, when a handler calls it, can tell which Enters are
  // still to come.
  for (deliverIndex_ = 0; deliverIndex_ < delivering_.size(); ++deliverIndex_) {
    const TriggerEvent e = delivering_[deliverIndex_];
    Collider* trigger = ColliderOf(e.trigger);
    Collider* other = ColliderOf(e.other);
    if (!trigger || !other) continue;  // left the world earlier in this step
    // Uses syncedTrigger_, the value the world was stepped with, because a handler may have
    // changed isTrigger since. Of (3, 7) and (7, 3) only the first is delivered, the same choice
    // Unregister makes for Exits.
    if (other->syncedTrigger_ && e.other < e.trigger) continue;  // the mirrored pair reports it
    Deliver(e.phase, *trigger, *other);
  }
  inDelivery_ = false;
  delivering_.clear();
  // Exits queued by this step's handlers go out now instead of waiting for the next step.
  FlushPendingExits();
}

// Detaches the colliders without sending Exits. With body_ cleared, a later Unregister returns at
// once and Register accepts the collider again.
void PhysicsSystem::Reset() {
  for (Collider* c : colliders_) {
    c->body_ = BodyId{};
    c->mobile_ = false;
    c->movingBody_ = false;
    Unwatch(*c);
  }
  colliders_.clear();
  mobile_.clear();
  bodies_.clear();
  byBody_.clear();
  pendingExits_.clear();
  delivering_.clear();
  inDelivery_ = false;
  // Body ids belong to one world, which is why byBody_ and the event lists are emptied before the
  // new one takes over.
  world_ = std::make_unique<PhysicsWorld>();
  ++movingEpoch_;
  // Makes the next Sync a full pass even if the restarted frame count happens to equal the last
  // synced frame.
  syncedFrame_ = -1;
  Physics::queriesHitTriggers = true;
}

// ---- queries -------------------------------------------------------------------------------

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit* hit,
                      float maxDistance, std::uint32_t layerMask,
                      QueryTriggerInteraction triggers) {
  PhysicsSystem& sys = PhysicsSystem::Get();
  sys.Sync();
  const std::optional<RayHit> found =
      sys.world().Raycast(origin, direction, maxDistance, layerMask, Resolve(triggers));
  return ReportHit(sys, found, hit);
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      std::uint32_t layerMask, QueryTriggerInteraction triggers) {
  return Raycast(origin, direction, nullptr, maxDistance, layerMask, triggers);
}

int Physics::OverlapSphereNonAlloc(const glm::vec3& center, float radius,
                                   std::vector<Collider*>& results, std::uint32_t layerMask,
                                   QueryTriggerInteraction triggers) {
  PhysicsSystem& sys = PhysicsSystem::Get();
  sys.Sync();
  // Kept between calls for its storage.
  static std::vector<BodyId> bodies;  // single-threaded by contract
  sys.world().OverlapSphere(center, radius, layerMask, Resolve(triggers), bodies);
  results.clear();
  for (BodyId id : bodies)
    if (Collider* c = sys.ColliderOf(id)) results.push_back(c);
  return static_cast<int>(results.size());
}

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& center, float radius,
                                              std::uint32_t layerMask,
                                              QueryTriggerInteraction triggers) {
  std::vector<Collider*> out;
  OverlapSphereNonAlloc(center, radius, out, layerMask, triggers);
  return out;
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  PhysicsSystem::Get().world().IgnoreLayerCollision(layer1, layer2, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
  // A layer outside 0..31 interacts with nothing, so it is reported as ignored.
  return !PhysicsSystem::Get().world().Layers().Interacts(layer1, layer2);
}

// Runs the full pass rather than Sync, so a setting changed in place on a collider that did not
// move arrives now instead of in the next frame.
void Physics::SyncTransforms() { PhysicsSystem::Get().SyncAll(); }

PhysicsWorld& Physics::world() { return PhysicsSystem::Get().world(); }

}  // namespace tov
