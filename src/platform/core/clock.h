#pragma once
// The local wall clock, shiftable so tests and the driver can move "today" around.
#include <chrono>
#include <string>

#include "platform/core/result.h"

namespace tov {

struct LocalDateTime {
  int year, month, day, hour, minute, second;  // month 1..12, day 1..31
};

struct Clock {
  using TimePoint = std::chrono::system_clock::time_point;
  static TimePoint Now();
  // Adds to the current shift. A shift that would take the clock outside the years
  // 1970..9999 (or is not a finite number) is refused and changes nothing.
  static Status Shift(double seconds);
  static void ResetShift();
  static double ShiftSeconds();
  static LocalDateTime Local(TimePoint t);
  static LocalDateTime LocalNow() { return Local(Now()); }
  static std::string LocalText(TimePoint t);  // "2026-12-22 21:55:01"
  static std::string NowText() { return LocalText(Now()); }
};

}  // namespace tov
