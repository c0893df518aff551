/*
 * Eases the camera toward a point set by the target's position. Each update with the camera stick
 * at rest computes that goal, takes one spring step from the present position and then turns to
 * face the target. The spring's velocity lives in refValocity between frames, so it must not be
 * shared with another motion.
 */
#include "player/camera_controller.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "platform/ui/joystick.h"

namespace tov {

glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& goal, glm::vec3& velocity,
                     float smoothTime, float dt) {
  const float omega = 2.0f / std::max(0.0001f, smoothTime);
  const float x = omega * dt;
  // Approximates exp(-x) without calling it. With smoothTime 0.2 and dt 0.02, omega is 10, x is
  // 0.2 and e about 0.819.
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const glm::vec3 c = current - goal;
  const glm::vec3 t = (velocity + omega * c) * dt;
  velocity = (velocity - omega * t) * e;
  glm::vec3 next = goal + (c + t) * e;
  // Past the goal (seen from where the step began): stop on it.
  if (glm::dot(goal - current, next - goal) > 0.0f) {
    next = goal;
    // Leftover velocity would carry the next step beyond the goal.
    velocity = glm::vec3(0.0f);
  }
  return next;
}

glm::vec3 CameraController::Goal() const {
  const glm::quat turn = glm::angleAxis(glm::radians(angle), glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::vec3 offset = turn * glm::vec3(0.0f, height, distance);
  const glm::vec3 at = target ? target->position() : glm::vec3(0.0f);
  // The target's y is left out, so its jumps do not lift the goal. With the defaults the offset is
  // about (7.07, 20, 7.07).
  return {at.x + offset.x, offset.y, at.z + offset.z};
}

void CameraController::Update() {
  const glm::vec2 stick = ui::Joystick::AxesOf(ui::Joystick::kCameraName);
  if (stick.x == 0.0f && stick.y == 0.0f) HandleCamera();
}

void CameraController::HandleCamera() {
  if (!target) return;
  transform()->position(
      SmoothDamp(transform()->position(), Goal(), refValocity, smoothTime, Time::deltaTime));
  transform()->LookAt(target->position(), {0.0f, 1.0f, 0.0f});
}

void CameraController::Report(nlohmann::json& fields) const {
  fields["target"] = target ? nlohmann::json(PathOf(target->gameObject())) : nlohmann::json();
  fields["height"] = height;
  fields["distance"] = distance;
  fields["angle"] = angle;
  fields["smoothTime"] = smoothTime;
  fields["refValocity"] = {refValocity.x, refValocity.y, refValocity.z};
}

}  // namespace tov
