#pragma once
// On the camera: the first wall along the camera's forward ray is drawn half transparent
// (its renderer's own material at alpha 0.5); the wall it replaces, or the last one once
// the ray hits no wall, goes back to opaque white. One wall at a time.
#include <cstdint>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace tov {

struct Material;

class WallDetector : public Behaviour {
 public:
  static constexpr glm::vec4 kSeeThrough{1.0f, 1.0f, 1.0f, 0.5f};
  static constexpr glm::vec4 kOpaque{1.0f, 1.0f, 1.0f, 1.0f};

  std::uint32_t layerMask = 0;  // "Walls", set at start
  RaycastHit hit;
  // The see-through wall's material. Owned by its renderer: once that wall is destroyed the
  // pointer is dropped unread.
  Material* lastDetectedMat = nullptr;

  void Start() override;
  void Update() override;

  const char* ReportName() const override { return "WallDetector"; }
  void Report(nlohmann::json& fields) const override;

 private:
  Ref<GameObject> lastWall_;  // the owner of lastDetectedMat
};

}  // namespace tov
