#pragma once
// An upright capsule moved by Move(motion): collide-and-slide against enabled non-trigger
// colliders on layers that interact with its own, climbing ledges up to stepOffset and
// treating ground steeper than slopeLimit as wall. It is a collider itself (rays and
// sphere queries find it) and makes its object a moving body for trigger contacts.
//
// Setting the transform's position (or Warp) places the character without a sweep.
#include <cstdint>

#include <glm/glm.hpp>

#include "platform/physics/collider.h"

namespace tov {

enum class CollisionFlags : std::uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };

constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
constexpr bool HasFlag(CollisionFlags set, CollisionFlags flag) {
  return (set & flag) != CollisionFlags::None;
}

class CharacterController : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included
  float stepOffset = 0.3f;
  float slopeLimit = 45.0f;  // degrees
  float skinWidth = 0.02f;
  // Moves shorter than this are skipped (flags None, grounded state kept).
  float minMoveDistance = 0.001f;

  // Sweeps the capsule by `motion` (world units, not per second) and moves the transform.
  CollisionFlags Move(const glm::vec3& motion);

  // Places the character at `position` (the transform's position) without a sweep.
  void Warp(const glm::vec3& position);

  // Blocked from below by the last Move.
  bool isGrounded() const { return grounded_; }
  CollisionFlags collisionFlags() const { return flags_; }
  // Displacement of the last Move divided by that frame's game delta time.
  glm::vec3 velocity() const { return velocity_; }

  ShapeDesc Shape() const override { return ShapeDesc::Capsule(center, radius, height, 1); }
  bool ShapeChanged() const override {
    return center != syncedCenter_ || radius != syncedRadius_ || height != syncedHeight_;
  }
  void ShapeSynced() override {
    syncedCenter_ = center;
    syncedRadius_ = radius;
    syncedHeight_ = height;
  }

 private:
  glm::vec3 syncedCenter_{0.0f};
  float syncedRadius_ = 0.5f;
  float syncedHeight_ = 2.0f;
  bool grounded_ = false;
  CollisionFlags flags_ = CollisionFlags::None;
  glm::vec3 velocity_{0.0f};
};

}  // namespace tov
