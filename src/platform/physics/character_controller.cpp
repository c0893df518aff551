/*
 * Turns a requested motion into a swept one: Move syncs the physics world, hands it a capsule in
 * world units, then shifts the transform by the displacement that comes back. The outcome stays in
 * flags_, grounded_ and velocity_ until the next Move. Warp skips the sweep and leaves those three
 * untouched.
 */
#include "platform/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_system.h"

namespace tov {

namespace {

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

CollisionFlags CharacterController::Move(const glm::vec3& motion) {
  if (!inWorld()) {
    Debug::Log("CharacterController.Move called on an inactive controller");
    return CollisionFlags::None;
  }
  if (!Finite(motion)) {
    Debug::Log("CharacterController.Move: non-finite motion ignored");
    return CollisionFlags::None;
  }
  if (glm::length(motion) < minMoveDistance) {
    velocity_ = glm::vec3(0.0f);
    flags_ = CollisionFlags::None;
    return flags_;
  }
  PhysicsSystem& sys = PhysicsSystem::Get();
  // Walls that moved this frame, and our own teleports, must be where the sweep sees them.
  sys.Sync();

  Transform* t = transform();
  const glm::vec3 scale = glm::abs(t->lossyScale());
  CapsuleParams params;
  // A capsule has a single radius, so the larger horizontal scale wins: radius 0.5 under scale (2,
  // 1, 3) is swept as 1.5.
  params.radius = std::max(0.0f, radius) * std::max(scale.x, scale.z);
  params.height = std::max(0.0f, height) * scale.y;
  params.stepOffset = std::max(0.0f, stepOffset);
  params.slopeLimitDegrees = slopeLimit;
  params.skinWidth = std::max(0.0f, skinWidth);

  const glm::vec3 origin = t->TransformPoint(center);
  const LayerBits mask = sys.world().Layers().MaskFor(gameObject()->layer);
  const CharacterMoveResult result =
      sys.world().CharacterMove(params, origin, motion, mask, bodyId());
  // The capsule's centre can be offset from the transform, so the displacement is applied, not the
  // resulting position. It includes any push out of penetration.
  const glm::vec3 moved = result.position - origin;
  t->position(t->position() + moved);
  sys.SyncOne(*this);

  flags_ = static_cast<CollisionFlags>(result.flags);
  grounded_ = result.Grounded();
  // With zero delta time the division would yield infinities or NaN.
  velocity_ = Time::deltaTime > 0.0f ? moved / Time::deltaTime : glm::vec3(0.0f);
  return flags_;
}

void CharacterController::Warp(const glm::vec3& position) {
  transform()->position(position);
  if (inWorld()) PhysicsSystem::Get().SyncOne(*this);
}

}  // namespace tov
