// Collide-and-slide of an upright capsule: push out of penetration, then an up pass
// (step offset or jump), a horizontal pass that slides along walls, and a down pass
// (gravity, stepping back down) that lands on walkable ground or slides down steeper
// ground. If the step-up only bought a climb onto ground steeper than the slope limit,
// the move is done again without it.
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/log.h"
#include "platform/physics/physics_world_impl.h"

namespace tov {

namespace {

constexpr int kSlideIterations = 4;
constexpr int kDepenetrationIterations = 4;
constexpr float kMinMove = 1e-6f;  // metres; shorter motions are not swept
// Contact normals pointing up more steeply than this touch the bottom cap.
constexpr float kBottomCapNormalY = 0.05f;
constexpr float kFloorNormalY = 0.99f;  // near-flat floors are slid along, not treated as walls
constexpr float kAwayDot = 1e-3f;       // hits this close to tangent do not block

const glm::vec3 kUp(0.0f, 1.0f, 0.0f);

btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

btTransform At(const glm::vec3& p) {
  btTransform t;
  t.setIdentity();
  t.setOrigin(ToBt(p));
  return t;
}

struct SweepHit {
  bool hit = false;
  float distance = 0.0f;
  glm::vec3 normal{0.0f};
  glm::vec3 point{0.0f};
};

// Closest hit that the capsule moves into; surfaces it slides along or leaves are skipped.
class SweepCallback : public btCollisionWorld::ClosestConvexResultCallback {
 public:
  SweepCallback(const PhysicsWorld::Impl& impl, LayerBits mask, std::uint32_t ignore,
                const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to),
        impl_(impl),
        mask_(mask),
        ignore_(ignore),
        dir_((to - from).normalized()) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return impl_.Blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask_,
                        ignore_);
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                           bool normalInWorldSpace) override {
    const btVector3 n =
        normalInWorldSpace
            ? r.m_hitNormalLocal
            : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(dir_) > -kAwayDot * n.length()) return 1.0f;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }

 private:
  const PhysicsWorld::Impl& impl_;
  LayerBits mask_;
  std::uint32_t ignore_;
  btVector3 dir_;
};

// Deepest penetration of the probe capsule and the direction that pushes it out.
class PenetrationCallback : public btCollisionWorld::ContactResultCallback {
 public:
  PenetrationCallback(const PhysicsWorld::Impl& impl, LayerBits mask, std::uint32_t ignore,
                      const btCollisionObject* probe)
      : impl_(impl), mask_(mask), ignore_(ignore), probe_(probe) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return impl_.Blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask_,
                        ignore_);
  }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    const float d = cp.getDistance();
    if (d >= 0.0f || -d <= depth) return 0.0f;
    // The normal is on B, pointing at A.
    btVector3 n = cp.m_normalWorldOnB;
    if (w0->getCollisionObject() != probe_) n = -n;
    if (n.length2() < 1e-12f) return 0.0f;
    depth = -d;
    push = ToGlm(n.normalized());
    return 0.0f;
  }

  float depth = 0.0f;
  glm::vec3 push{0.0f};

 private:
  const PhysicsWorld::Impl& impl_;
  LayerBits mask_;
  std::uint32_t ignore_;
  const btCollisionObject* probe_;
};

enum class Pass { Side, Down };

class Mover {
 public:
  Mover(PhysicsWorld::Impl& impl, const CapsuleParams& p, LayerBits mask, std::uint32_t ignore)
      : impl_(impl),
        p_(p),
        mask_(mask),
        ignore_(ignore),
        shape_(p.radius, std::max(0.0f, p.height - 2.0f * p.radius)),
        cosLimit_(std::cos(glm::radians(std::clamp(p.slopeLimitDegrees, 0.0f, 90.0f)))) {}

  glm::vec3 Depenetrate(glm::vec3 pos) {
    btCollisionObject probe;
    probe.setCollisionShape(&shape_);
    for (int i = 0; i < kDepenetrationIterations; ++i) {
      probe.setWorldTransform(At(pos));
      PenetrationCallback cb(impl_, mask_, ignore_, &probe);
      impl_.world.contactTest(&probe, cb);
      if (cb.depth <= 1e-5f) break;
      pos += cb.push * (cb.depth + p_.skinWidth);
    }
    return pos;
  }

  struct Attempt {
    glm::vec3 position{0.0f};
    std::uint8_t flags = CollisionFlag::None;
    bool climbTooSteep = false;
  };

  Attempt Run(const glm::vec3& start, const glm::vec3& motion, float stepOffset) {
    Attempt a;
    glm::vec3 pos = start;
    const glm::vec3 horizontal(motion.x, 0.0f, motion.z);
    const bool movesSideways = glm::length(horizontal) > kMinMove;
    const float stepUp = (movesSideways && motion.y <= 0.0f) ? stepOffset : 0.0f;

    // Up: the step offset, or the upward part of the motion.
    const float up = stepUp + std::max(motion.y, 0.0f);
    float raised = 0.0f;
    if (up > kMinMove) {
      const SweepHit hit = Sweep(pos, kUp, up + p_.skinWidth);
      raised = hit.hit ? Advance(hit, kUp, up) : up;
      if (hit.hit && motion.y > 0.0f) a.flags |= CollisionFlag::Above;
      pos += kUp * raised;
    }
    const float stepRaised = std::min(stepUp, raised);

    if (movesSideways) pos = Slide(pos, horizontal, Pass::Side, a.flags, nullptr);

    // Down: gravity plus whatever the step lifted.
    const float down = stepRaised + std::max(-motion.y, 0.0f);
    SweepHit landing;
    if (down > kMinMove) pos = Slide(pos, -kUp * down, Pass::Down, a.flags, &landing);

    if (stepRaised > 0.0f && pos.y > start.y + 1e-4f && landing.hit &&
        landing.normal.y < cosLimit_ && !OnWalkableEdge(landing, pos, start))
      a.climbTooSteep = true;
    // Resting the rounded bottom on the rim of a ledge taller than a step would let the
    // next move step up from there: a step may only land on ground within its height.
    if (stepRaised > 0.0f && landing.hit && RimAboveStep(landing, pos, start))
      a.climbTooSteep = true;
    a.position = pos;
    return a;
  }

 private:
  SweepHit Sweep(const glm::vec3& from, const glm::vec3& dir, float distance) const {
    SweepHit out;
    const btTransform a = At(from);
    const btTransform b = At(from + dir * distance);
    SweepCallback cb(impl_, mask_, ignore_, a.getOrigin(), b.getOrigin());
    impl_.world.convexSweepTest(&shape_, a, b, cb, 0.0f);
    if (!cb.hasHit()) return out;
    out.hit = true;
    out.distance = cb.m_closestHitFraction * distance;
    const btVector3 n = cb.m_hitNormalWorld;
    out.normal = n.length2() > 1e-12f ? ToGlm(n.normalized()) : -dir;
    out.point = ToGlm(cb.m_hitPointWorld);
    return out;
  }

  // How far to go along `dir` (at most `wanted`) to stay skinWidth off the hit surface.
  float Advance(const SweepHit& hit, const glm::vec3& dir, float wanted) const {
    const float into = std::max(kAwayDot, -glm::dot(dir, hit.normal));
    return std::clamp(hit.distance - p_.skinWidth / into, 0.0f, wanted);
  }

  glm::vec3 Slide(glm::vec3 pos, glm::vec3 remaining, Pass pass, std::uint8_t& flags,
                  SweepHit* landing) const {
    for (int i = 0; i < kSlideIterations; ++i) {
      const float len = glm::length(remaining);
      if (len < kMinMove) break;
      const glm::vec3 dir = remaining / len;
      const SweepHit hit = Sweep(pos, dir, len + p_.skinWidth);
      if (!hit.hit) {
        pos += remaining;
        break;
      }
      const float moved = Advance(hit, dir, len);
      pos += dir * moved;
      remaining = dir * (len - moved);
      glm::vec3 plane = hit.normal;
      if (pass == Pass::Side) {
        flags |= CollisionFlag::Sides;
        // Anything but a near-flat floor is a wall here: sliding along its real plane
        // would let the rounded bottom ride up ledges taller than the step offset.
        const glm::vec3 flat(plane.x, 0.0f, plane.z);
        if (plane.y < kFloorNormalY && glm::length(flat) > 1e-4f) plane = glm::normalize(flat);
      } else {
        if (hit.normal.y > kBottomCapNormalY) flags |= CollisionFlag::Below;
        if (landing) *landing = hit;
        if (hit.normal.y >= cosLimit_) break;  // walkable: stand on it
      }
      remaining -= plane * glm::dot(remaining, plane);
    }
    return pos;
  }

  // A short ray straight down past whatever the character carries (its own group).
  bool ProbeDown(glm::vec3 origin, float length, RayHit& hit) const {
    float travelled = 0.0f;
    for (int i = 0; i < 4; ++i) {
      if (!impl_.RaycastUnit(origin, -kUp, length - travelled, mask_, true, ignore_, hit))
        return false;
      if (!impl_.SameBody(hit.body.value, ignore_)) {
        hit.distance += travelled;
        return true;
      }
      // Rays leave a solid they start in, so from just past this hit the next one is new.
      const float step = hit.distance + 1e-4f;
      travelled += step;
      origin -= kUp * step;
      if (travelled >= length) return false;
    }
    return false;
  }

  // The highest ground a move from `start` may step onto.
  float StepTop(const glm::vec3& start) const {
    return start.y - p_.height * 0.5f + p_.stepOffset + 0.01f;
  }

  // Looks straight down just past a contact, away from the capsule's axis. Nothing when the
  // contact is right under the axis; otherwise whether ground was found (into `hit`).
  std::optional<bool> ProbePastContact(const SweepHit& landing, const glm::vec3& pos,
                                       RayHit& hit) const {
    glm::vec3 away(landing.point.x - pos.x, 0.0f, landing.point.z - pos.z);
    const float len = glm::length(away);
    if (len < 1e-5f) return std::nullopt;
    away /= len;
    return ProbeDown(landing.point + away * 0.02f + kUp * 0.05f, 0.1f, hit);
  }

  // A steep contact can be the rim of a walkable ledge rather than a slope: look just
  // past the contact, straight down, for walkable ground no higher than a step.
  bool OnWalkableEdge(const SweepHit& landing, const glm::vec3& pos, const glm::vec3& start) const {
    RayHit hit;
    if (!ProbePastContact(landing, pos, hit).value_or(false)) return false;
    return hit.normal.y >= cosLimit_ && hit.point.y <= StepTop(start);
  }

  // The landing contact is a rim (not a slope: the surface just past it faces another
  // way) higher than a step above where the move started.
  bool RimAboveStep(const SweepHit& landing, const glm::vec3& pos, const glm::vec3& start) const {
    if (landing.point.y <= StepTop(start)) return false;
    RayHit hit;
    const std::optional<bool> ground = ProbePastContact(landing, pos, hit);
    if (!ground) return false;
    return !*ground || glm::dot(hit.normal, landing.normal) < 0.999f;
  }

  PhysicsWorld::Impl& impl_;
  CapsuleParams p_;
  LayerBits mask_;
  std::uint32_t ignore_;
  btCapsuleShape shape_;
  float cosLimit_;
};

CapsuleParams CleanParams(const CapsuleParams& in) {
  CapsuleParams p = in;
  bool bad = false;
  auto fix = [&bad](float& v, float fallback) {
    if (!std::isfinite(v) || v < 0.0f) {
      v = fallback;
      bad = true;
    }
  };
  fix(p.radius, 0.5f);
  fix(p.height, 2.0f);
  fix(p.stepOffset, 0.0f);
  fix(p.slopeLimitDegrees, 45.0f);
  fix(p.skinWidth, 0.0f);
  if (p.radius < 1e-3f) {
    p.radius = 1e-3f;
    bad = true;
  }
  if (p.height < 2.0f * p.radius) p.height = 2.0f * p.radius;  // a sphere
  if (bad) Debug::Log("Physics: CharacterMove with invalid capsule values; repaired");
  return p;
}

}  // namespace

CharacterMoveResult PhysicsWorld::Impl::Move(const CapsuleParams& capsule,
                                             const glm::vec3& position, const glm::vec3& motion,
                                             LayerBits mask, std::uint32_t ignoreBody) {
  FlushBounds();
  CharacterMoveResult result;
  result.position = position;
  if (!Finite(position)) {
    Debug::Log("Physics: CharacterMove from a non-finite position; not moved");
    return result;
  }
  glm::vec3 m = motion;
  if (!Finite(m)) {
    Debug::Log("Physics: CharacterMove with a non-finite motion; treated as none");
    m = glm::vec3(0.0f);
  }
  RefreshTrees();  // the ledge probe casts rays
  const CapsuleParams params = CleanParams(capsule);
  Mover mover(*this, params, mask, ignoreBody);
  const glm::vec3 start = mover.Depenetrate(position);
  Mover::Attempt a = mover.Run(start, m, params.stepOffset);
  if (a.climbTooSteep) a = mover.Run(start, m, 0.0f);
  result.position = a.position;
  result.flags = a.flags;
  return result;
}

}  // namespace tov
