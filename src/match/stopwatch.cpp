/*
 * Measures match time from game-time stamps instead of adding up frames. Begin stamps the start,
 * and Update subtracts that stamp and the finished pauses from the present time, refreshes the
 * label and tells the game manager when the whole minute changes. Begin, Pause and Unpause each
 * return unless the clock is in the state they expect, so running and paused are not both true.
 */
#include "match/stopwatch.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "match/game_manager.h"
#include "platform/ui/text.h"
#include "player/player_movement.h"

namespace tov {

namespace {

float Now() { return static_cast<float>(Time::time); }

// At least two digits, zero-padded, the sign in front of the padding.
std::string TwoDigits(int value) {
  char buffer[16];
  // Widened first, since the lowest int has no positive counterpart in int. A value of -5 comes
  // out as "-05".
  const long long magnitude = std::llabs(static_cast<long long>(value));
  std::snprintf(buffer, sizeof buffer, value < 0 ? "-%02lld" : "%02lld", magnitude);
  return buffer;
}

}  // namespace

void Stopwatch::Awake() { instance = this; }

void Stopwatch::Update() {
  if (running) {
    // Started at 10, with 4 seconds of finished pauses, a reading of 80 gives 66, shown as "01 :
    // 06".
    elapsedRunningTime = Now() - runningStartTime - totalElapsedPausedTime;
  } else if (paused) {
    elapsedPausedTime = Now() - pauseStartTime;
  }

  const std::string text = FormatTime();
  if (timerText) timerText->text = text;

  const int m = GetMinutes();
  // minute starts at 0, so the first report comes at one full minute. While the match is not under
  // way, nothing is reported or stored.
  if (m != minute && !PlayerMovement::isGameEnded) {
    minute = m;
    if (GameManager::instance) GameManager::instance->UpdateTimeObjective(m, text);
  }
}

void Stopwatch::Begin() {
  if (running || paused) return;
  runningStartTime = Now();
  running = true;
}

void Stopwatch::Pause() {
  if (!running || paused) return;
  running = false;
  pauseStartTime = Now();
  paused = true;
}

void Stopwatch::Unpause() {
  if (running || !paused) return;
  running = true;
  paused = false;
  // Pauses add up: one of 3 seconds and one of 4 take 7 off the running time.
  totalElapsedPausedTime += elapsedPausedTime;
}

void Stopwatch::isGameOver() {
  if (running && !paused) running = false;
}

void Stopwatch::Reset() {
  elapsedRunningTime = 0;
  runningStartTime = 0;
  pauseStartTime = 0;
  elapsedPausedTime = 0;
  totalElapsedPausedTime = 0;
  running = false;
  paused = false;
}

int Stopwatch::GetMinutes() const {
  return static_cast<int>(std::trunc(elapsedRunningTime / 60.0f));
}

int Stopwatch::GetSeconds() const {
  return static_cast<int>(std::trunc(std::fmod(elapsedRunningTime, 60.0f)));
}

float Stopwatch::GetMilliseconds() const {
  const double elapsed = elapsedRunningTime;
  return static_cast<float>(elapsed - std::trunc(elapsed));
}

std::string Stopwatch::FormatTime() const {
  return TwoDigits(GetMinutes()) + " : " + TwoDigits(GetSeconds());
}

}  // namespace tov
