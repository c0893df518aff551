#include "platform/core/clock.h"

#include <atomic>
#include <cstdio>
#include <ctime>

namespace tov {
namespace {
std::atomic<double> g_shift{0};
}

Clock::TimePoint Clock::Now() {
  auto shift = std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::duration<double>(g_shift.load()));
  return std::chrono::system_clock::now() + shift;
}

void Clock::Shift(double seconds) { g_shift.store(g_shift.load() + seconds); }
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
