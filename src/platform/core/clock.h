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
  // Adds to the current shift. A shift that would take the clock past Latest() or before
  // 1970 (or is not a finite number) is refused and changes nothing.
  static Status Shift(double seconds);
  // The latest time a shift may take the clock to: the end of 9999, or sooner where the
  // libraries' clocks end sooner (libstdc++'s nanosecond ticks in 2262, a 32-bit time_t
  // in 2038), less a year.
  static TimePoint Latest();
  static void ResetShift();
  static double ShiftSeconds();
  static LocalDateTime Local(TimePoint t);
  static LocalDateTime LocalNow() { return Local(Now()); }
  static std::string LocalText(TimePoint t);  // "2026-12-22 21:55:01"
  static std::string NowText() { return LocalText(Now()); }
};

}  // namespace tov
