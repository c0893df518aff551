/*
 * Places pooled arrows for off-screen enemies that sense the player. Each late update goes through
 * the enemies, takes the next arrow from the pool for each one that qualifies, and hides the
 * arrows left over. Enemies beyond the pool's size get none.
 */
#include "player/enemy_arrows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "enemies/enemy_field_of_view.h"
#include "platform/render/components.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace tov {

void EnemyArrows::LateUpdate() {
  shownFor_.clear();
  std::size_t used = 0;
  const Camera* camera = Camera::main();
  const glm::vec2 screen(Graphics::ScreenSize());
  const float scale = ui::Canvas::ScaleFactor();
  if (camera && scale > 0.0f) {
    const glm::vec2 centre = screen * 0.5f;
    // The floor of one pixel keeps the inner half-size positive when the margin exceeds half the
    // screen.
    const glm::vec2 inner = glm::max(centre - glm::vec2(margin * scale), glm::vec2(1.0f));
    for (const EnemyFieldOfView* vision : FindObjectsOfType<EnemyFieldOfView>()) {
      if (used >= arrows.size()) break;
      if (!vision->IsPlayerInRange()) continue;
      const glm::vec3 p = camera->WorldToScreenPoint(vision->transform()->position());
      const bool inFront = p.z > 0.0f;
      if (inFront && p.x >= 0.0f && p.x <= screen.x && p.y >= 0.0f && p.y <= screen.y) continue;
      // Behind the camera the projection is mirrored through the centre.
      glm::vec2 way = glm::vec2(p.x, p.y) - centre;
      if (!inFront) way = -way;
      // An enemy straight behind the camera projects onto the centre and gives no direction, so
      // its arrow goes to the bottom edge.
      if (glm::length(way) < 1e-3f) way = {0.0f, 1.0f};
      // Scales the direction until it meets the nearer inner edge. At 1920×1080, scale 1 and
      // margin 90, inner is (870, 450); a way of (1740, 300) gives min(0.5, 1.5) = 0.5 and the
      // point (1830, 690).
      const float reach =
          std::min(way.x != 0.0f ? inner.x / std::abs(way.x) : std::numeric_limits<float>::max(),
                   way.y != 0.0f ? inner.y / std::abs(way.y) : std::numeric_limits<float>::max());
      const glm::vec2 at = (centre + way * reach) / scale;
      GameObject* arrow = arrows[used++].get();
      if (!arrow) continue;
      arrow->SetActive(true);
      if (auto* rect = arrow->GetComponent<ui::RectTransform>()) rect->anchoredPosition = at;
      // Clockwise from up on the screen (y down), where the arrow points unturned.
      const float clockwise = glm::degrees(std::atan2(way.x, -way.y));
      arrow->transform()->localEulerAngles({0.0f, 0.0f, -clockwise});
      shownFor_.push_back(PathOf(vision->gameObject()));
    }
  }
  // With no camera, used is still 0 and the whole pool is hidden.
  for (std::size_t i = used; i < arrows.size(); ++i)
    if (arrows[i]) arrows[i]->SetActive(false);
}

void EnemyArrows::Report(nlohmann::json& fields) const { fields["pointingAt"] = shownFor_; }

}  // namespace tov
