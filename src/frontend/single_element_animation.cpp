/*
 * Starts a scale pop at once or a rotation after its delay, using the tween library for both.
 */
#include "frontend/single_element_animation.h"

namespace tov {

void SingleElementAnimation::Start() {
  if (type == AnimationType::Scale) {
    PlayAnimation();
    return;
  }
  Invoke(
      "PlayAnimation", [this] { PlayAnimation(); }, delay);
}

void SingleElementAnimation::PlayAnimation() {
  GameObject* go = gameObject();
  switch (type) {
    case AnimationType::Scale: {
      // The element's current scale is the end of the pop: with amount 0 and a scale of 1 it grows
      // from 0 to 1.
      const glm::vec3 original = go->transform()->localScale();
      Tween::ScaleFromTo(go, amount, original, kScaleSeconds).setEase(easeType).setLoop(loopType);
      break;
    }
    case AnimationType::Rotation:
      Tween::RotateTo(go, amount, time).setEase(easeType).setLoop(loopType);
      break;
    case AnimationType::Position: break;
  }
}

}  // namespace tov
