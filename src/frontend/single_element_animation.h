#pragma once
// Gives one decorative element a scale pop or a rotation when it starts.
#include <glm/vec3.hpp>

#include "platform/core/engine.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween.h"

namespace tov {

class SingleElementAnimation : public Behaviour {
 public:
  enum class AnimationType : int { Position = 0, Rotation = 1, Scale = 2 };

  static constexpr float kScaleSeconds = 0.25f;  // a scale pop always takes this long

  AnimationType type = AnimationType::Position;
  glm::vec3 amount{0.0f};  // Scale: the scale to pop from; Rotation: target Euler degrees
  float time = 0.5f;       // seconds of a rotation
  float delay = 0.0f;      // game seconds before a rotation (a scale pops at once)
  Ease easeType = Ease::InQuad;
  LoopType loopType = LoopType::None;

  void Start() override;
  // Plays the animation once more. Position has no animation.
  void PlayAnimation();
};

}  // namespace tov
