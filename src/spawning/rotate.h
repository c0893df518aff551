#pragma once
// Decoration: turns its object about the world vertical at 100 degrees per second.
#include <glm/vec3.hpp>

#include "platform/core/engine.h"

namespace tov {

class Rotate : public Behaviour {
 public:
  glm::vec3 angle{0.0f};  // Euler angles, degrees; taken from the object when it starts

  static constexpr float kDegreesPerSecond = 100.0f;

  void Start() override;
  void Update() override;

  const char* ReportName() const override { return "Rotate"; }
  void Report(nlohmann::json& fields) const override;
};

}  // namespace tov
