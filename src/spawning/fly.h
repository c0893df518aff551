#pragma once
// Decoration: moves its object 0.4 units along its own -z every frame. The step is per
// frame, not per second, so the speed follows the frame rate.
#include "platform/core/engine.h"

namespace tov {

class fly : public Behaviour {
 public:
  static constexpr float kStepPerFrame = 0.4f;

  void Update() override;

  const char* ReportName() const override { return "fly"; }
};

}  // namespace tov
