#pragma once
// The HUD's capture meter: a ring that fills with the player's unbroken time in the
// enemies' range over the 5 seconds a capture needs, and is empty again the frame that
// time goes back to 0. It reads the player after the frame's updates.
#include <nlohmann/json_fwd.hpp>

#include "platform/core/engine.h"

namespace tov {

namespace ui {
class Image;
}

class CaptureMeter : public Behaviour {
 public:
  Ref<ui::Image> fill;                       // a radial image; its fill amount is the share of 5 s
  Ref<GameObject> warning;                   // shown while the meter is not empty
  glm::vec4 calm{1.0f, 0.80f, 0.29f, 1.0f};  // the fill's colour at first
  glm::vec4 urgent{0.94f, 0.20f, 0.24f, 1.0f};  // and as it nears a capture

  // The share of the capture time the player has spent in range, 0..1.
  static float Share();

  void LateUpdate() override;

  const char* ReportName() const override { return "CaptureMeter"; }
  void Report(nlohmann::json& fields) const override;
};

}  // namespace tov
