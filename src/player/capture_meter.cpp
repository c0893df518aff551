/*
 * Turns the player's timer into a share that sets the ring's fill, its colour and the warning.
 */
#include "player/capture_meter.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/ui/image.h"
#include "player/player_movement.h"

namespace tov {

float CaptureMeter::Share() {
  const PlayerMovement* player = PlayerMovement::instance.get();
  if (!player) return 0.0f;
  // The clamp matters because the timer runs past the limit before a capture triggers; 2.5 s gives
  // 0.5.
  return std::clamp(player->timer / PlayerMovement::kCaptureSeconds, 0.0f, 1.0f);
}

void CaptureMeter::LateUpdate() {
  const float share = Share();
  if (fill) {
    fill->fillAmount(share);
    fill->color = glm::mix(calm, urgent, share);
  }
  if (warning) warning->SetActive(share > 0.0f);
}

void CaptureMeter::Report(nlohmann::json& fields) const { fields["share"] = Share(); }

}  // namespace tov
