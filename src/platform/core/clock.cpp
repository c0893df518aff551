#include "platform/core/clock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace tov {
namespace {
std::atomic<double> g_shift{0};

// The span a shifted clock may show, in seconds since the epoch: from 1970 to the end of
// 9999, or to what the system clock's ticks and the C library's time_t (which Local reads
// through; 32 bits on the web, ending in 2038) can hold if that ends sooner, less a year
// so that time passing after the shift cannot run over.
constexpr double kEarliest = 0;
double LatestSeconds() {
  constexpr double kEndOf9999 = 253402300799.0;
  const double ticks =
      std::chrono::duration<double>(Clock::TimePoint::max().time_since_epoch()).count();
  const auto seconds = static_cast<double>(std::numeric_limits<std::time_t>::max());
  return std::min(kEndOf9999, std::min(ticks, seconds) - 366.0 * 86400.0);
}
}  // namespace

Clock::TimePoint Clock::Latest() {
  return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
      std::chrono::duration<double>(LatestSeconds())));
}

Clock::TimePoint Clock::Now() {
  auto shift = std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::duration<double>(g_shift.load()));
  return std::chrono::system_clock::now() + shift;
}

Status Clock::Shift(double seconds) {
  if (!std::isfinite(seconds)) return Status::Fail("the shift must be a finite number of seconds");
  const double shift = g_shift.load() + seconds;
  const double real =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  const double target = real + shift;
  if (!(target >= kEarliest && target <= LatestSeconds())) {
    return Status::Fail("the shift would take the clock outside the years 1970 to " +
                        std::to_string(Local(Latest()).year) + " (now " + NowText() + ")");
  }
  g_shift.store(shift);
  return Status::Ok();
}
void Clock::ResetShift() { g_shift.store(0); }
double Clock::ShiftSeconds() { return g_shift.load(); }

LocalDateTime Clock::Local(TimePoint t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string Clock::LocalText(TimePoint t) {
  LocalDateTime d = Local(t);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  return buf;
}

}  // namespace tov
