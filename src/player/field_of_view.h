#pragma once
// The player's prop finder: every 0.2 s of game time it lists the props on `targetMask`
// within `viewRadius` whose direction lies inside the cone of `viewAngle` (full opening)
// around the forward axis and that no collider on `obstacleMask` hides. SphereDetection
// adds the props touching the player between two searches.
#include <cstdint>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/engine.h"

namespace tov {

class FieldOfView : public Behaviour {
 public:
  static constexpr float kSearchDelay = 0.2f;  // seconds between searches

  float viewRadius = 0.0f;  // world units
  float viewAngle = 0.0f;   // degrees, full opening
  std::uint32_t targetMask = 0;
  std::uint32_t obstacleMask = 0;
  std::vector<Ref<Transform>> visibleTargets;  // cone finds, then trigger finds

  bool CanSwitchShape() const { return !visibleTargets.empty(); }
  // The object of the first entry; null when there is none or it has been destroyed.
  GameObject* Shape() const;

  void Start() override;
  void FindVisibleTargets();

  const char* ReportName() const override { return "FieldOfView"; }
  void Report(nlohmann::json& fields) const override;

 private:
  Routine FindTargetsWithDelay(float delay);
  std::vector<Collider*> found_;  // reused by every search
};

}  // namespace tov
