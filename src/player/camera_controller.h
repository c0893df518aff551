#pragma once
// The follow camera: held at world height `height` over the point `distance` out from the
// target along the direction `angle` degrees round from +z toward +x, eased there with a
// critically damped spring, always looking at the target. While "MoveCamera" is displaced
// the camera stays where it is.
#include <nlohmann/json_fwd.hpp>

#include "platform/core/engine.h"

namespace tov {

// One step of a critically damped spring toward `goal` (no speed limit). `velocity` is the
// spring's state; the result never passes the goal.
glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& goal, glm::vec3& velocity,
                     float smoothTime, float dt);

class CameraController : public Behaviour {
 public:
  Ref<Transform> target;
  float height = 20.0f;     // world units, the camera's y
  float distance = 10.0f;   // world units out from the target, level
  float angle = 45.0f;      // degrees about the vertical, from +z toward +x
  float smoothTime = 0.2f;  // seconds
  glm::vec3 refValocity{0.0f};

  // Where the camera settles for the target's current position.
  glm::vec3 Goal() const;

  void Update() override;

  const char* ReportName() const override { return "CameraController"; }
  void Report(nlohmann::json& fields) const override;

 private:
  void HandleCamera();
};

}  // namespace tov
