#pragma once
// Ease curves: pure functions from normalised time t (0..1) to progress.
// Every curve gives exactly 0 at t <= 0 and exactly 1 at t >= 1, except Punch, which goes
// out to about 1 and comes back to exactly 0 (a tween with it ends where it started).
// Back, Elastic and Spring overshoot 1 on the way; InBack dips below 0.
#include <optional>
#include <string_view>

namespace tov {

// The first value is InQuad so that a value-initialised Ease (scene data left empty) is
// ease-in quad, as the editor's curve field defaults to.
enum class Ease {
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InExpo,
  OutExpo,  // the tweens' default
  InOutExpo,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  InElastic,
  OutElastic,
  Linear,
  Spring,  // overshoots about 18 %, wobbles once, settles at exactly 1
  Punch,   // a damped kick: 0 -> ~1 -> small swings -> 0
};

inline constexpr int kEaseCount = static_cast<int>(Ease::Punch) + 1;

// Progress at normalised time t; t outside 0..1 is clamped.
float Evaluate(Ease ease, float t);

// Names as written in scene data: "Linear", "OutExpo", ... (the enumerator's name).
std::string_view EaseName(Ease ease);
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace tov
