#pragma once
// The match clock: running time of the match in game time (so it stands still while the
// game is paused), shown as "MM : SS" every frame, with each new whole minute reported to
// the game manager.
#include <string>

#include "platform/core/engine.h"

namespace tov::ui {
class Text;
}

namespace tov {

class Stopwatch : public Behaviour {
 public:
  Ref<ui::Text> timerText;
  // Seconds of game time.
  float elapsedRunningTime = 0;
  float runningStartTime = 0;
  float pauseStartTime = 0;
  float elapsedPausedTime = 0;  // length of the current pause, as of the last frame
  float totalElapsedPausedTime = 0;
  bool running = false;
  bool paused = false;
  inline static Ref<Stopwatch> instance;
  int minute = 0;  // the last whole minute reported

  void Begin();
  void isGameOver();  // stops the clock at the end of the match; the display keeps its time
  void Pause();
  void Unpause();
  void Reset();

  int GetMinutes() const;
  int GetSeconds() const;
  float GetMilliseconds() const;  // fraction of the current second, 0 <= f < 1
  float GetRawElapsedTime() const { return elapsedRunningTime; }

  // "MM : SS", each part at least two digits.
  std::string FormatTime() const;

  void Awake() override;
  void Update() override;
};

}  // namespace tov
