#pragma once
// Frame time. Game time stops while timeScale is 0; real ("unscaled") time never does.
#include <cstdint>

namespace tov {

struct Time {
  inline static double time = 0;                  // game seconds since start
  inline static float deltaTime = 0;              // game seconds of this frame
  inline static float unscaledDeltaTime = 0;      // real seconds of this frame
  inline static double unscaledTime = 0;          // real seconds since start, by frames
  inline static double realtimeSinceStartup = 0;  // same clock as unscaledTime
  inline static float timeScale = 1;              // 0 pauses game time
  inline static std::int64_t frameCount = 0;
  inline static constexpr float fixedDeltaTime = 0.02f;  // one physics step
  inline static float maximumDeltaTime = 0.1f;           // real frame time is capped here
  // Fixed steps one frame may run; a longer backlog is dropped so a stall never spirals.
  inline static int maximumFixedSteps = 8;
};

}  // namespace tov
