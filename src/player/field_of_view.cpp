/*
 * Searches for visible props on a timer. Start launches an endless coroutine that waits, then
 * rebuilds visibleTargets from a sphere query narrowed by angle and by a line-of-sight ray. Shape
 * and CanSwitchShape read that list between searches.
 */
#include "player/field_of_view.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace tov {

namespace {

// Degrees between two directions; 0 when either is (nearly) zero.
float AngleBetween(const glm::vec3& a, const glm::vec3& b) {
  const float lengths = glm::length(a) * glm::length(b);
  if (lengths < 1e-15f) return 0.0f;
  return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / lengths, -1.0f, 1.0f)));
}

}  // namespace

GameObject* FieldOfView::Shape() const {
  if (visibleTargets.empty() || !visibleTargets.front()) return nullptr;
  return visibleTargets.front()->gameObject();
}

void FieldOfView::Start() { StartCoroutine(FindTargetsWithDelay(kSearchDelay)); }

Routine FieldOfView::FindTargetsWithDelay(float delay) {
  while (true) {
    // The wait comes first, so the list gets no cone finds until one delay after Start.
    co_await WaitForSeconds{delay};
    FindVisibleTargets();
  }
}

void FieldOfView::FindVisibleTargets() {
  // Also drops what was added from outside since the last search.
  visibleTargets.clear();
  const glm::vec3 origin = transform()->position();
  const glm::vec3 forward = transform()->forward();
  Physics::OverlapSphereNonAlloc(origin, viewRadius, found_, targetMask);
  for (Collider* collider : found_) {
    Transform* target = collider->transform();
    const glm::vec3 toTarget = target->position() - origin;
    const float distance = glm::length(toTarget);
    // A prop at the player's own position gets a zero direction, which AngleBetween reports as 0
    // degrees, so any positive viewAngle accepts it.
    const glm::vec3 direction = distance > 0.00001f ? toTarget / distance : glm::vec3(0.0f);
    // Half the opening on each side: a viewAngle of 90 keeps angles below 45.
    if (AngleBetween(direction, forward) >= viewAngle * 0.5f) continue;
    // The ray ends at the prop's position, so obstacles beyond it do not hide it.
    if (!Physics::Raycast(origin, direction, distance, obstacleMask))
      visibleTargets.emplace_back(target);
  }
}

void FieldOfView::Report(nlohmann::json& fields) const {
  nlohmann::json targets = nlohmann::json::array();
  for (const Ref<Transform>& t : visibleTargets)
    targets.push_back(t ? nlohmann::json(PathOf(t->gameObject())) : nlohmann::json());
  fields["visibleTargets"] = std::move(targets);
  fields["CanSwitchShape"] = CanSwitchShape();
  fields["viewRadius"] = viewRadius;
  fields["viewAngle"] = viewAngle;
}

}  // namespace tov
