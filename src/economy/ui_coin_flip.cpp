/*
 * Runs one endless coroutine, begun in Start, that shows the frame at counter and then moves
 * counter on.
 */
#include "economy/ui_coin_flip.h"

#include <nlohmann/json.hpp>

#include "platform/ui/image.h"

namespace tov {

void UICoinFlip::Start() { StartCoroutine(FlipCoin()); }

Routine UICoinFlip::FlipCoin() {
  for (;;) {
    if (counter >= 0 && counter < static_cast<int>(sprites.size()) && image)
      image->sprite = sprites[static_cast<std::size_t>(counter)];
    // With four frames the counter goes 0, 1, 2, 3, 0. With none it returns to 0 and no frame is
    // shown.
    if (++counter >= static_cast<int>(sprites.size())) counter = 0;
    co_await WaitForEndOfFrame{};
  }
}

void UICoinFlip::Report(nlohmann::json& fields) const {
  fields["counter"] = counter;
  fields["image"] = image ? nlohmann::json(PathOf(image->gameObject())) : nlohmann::json(nullptr);
  fields["sprites"] = sprites.size();
}

}  // namespace tov
