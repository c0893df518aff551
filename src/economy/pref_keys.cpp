/*
 * Encodes booleans, dates and tick counts for the preferences store. FormatDate writes what
 * ParseDate reads back, so a change of layout has to be made in both. SetBool and SetDate leave
 * saving to their callers, while AddToRewardTotal saves by itself.
 */
#include "economy/pref_keys.h"

#include <cstdio>
#include <ctime>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"

namespace tov::PrefKeys {

namespace {

// Days from 1 January 1970 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the year's end. For 1 January 1970, y becomes 1969, era 4 and yoe 369.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March counts as month 0; the unsigned sum with -3 wraps to the right value. January gives
  // month 10, so 1 January is day (1530 + 2) / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1 January 1970, doe is 135080 and 4 * 146097 + 135080 - 719468 = 0, the epoch.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

std::string OutfitLockKey(int index) {
  return std::string(kOutfitLockedPrefix) + std::to_string(index);
}

bool GetBool(std::string_view key, bool defaultValue) {
  return Prefs::GetInt(key, defaultValue ? 1 : 0) != 0;
}

void SetBool(std::string_view key, bool value) { Prefs::SetInt(key, value ? 1 : 0); }

std::string FormatDate(TimePoint t) {
  const LocalDateTime d = Clock::Local(t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  return buf;
}

std::optional<TimePoint> ParseDate(std::string_view text) {
  std::tm tm{};
  char separator = 0;
  char tail = 0;
  const std::string s(text);
  const int read = std::sscanf(s.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%c", &tm.tm_year, &tm.tm_mon,
                               &tm.tm_mday, &separator, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &tail);
  // The last %c has to stay unmatched: "2024-03-05T10:20:30" reads 7 fields, while one more
  // character at the end makes 8 and is refused.
  if (read != 7 || (separator != 'T' && separator != ' ')) return std::nullopt;
  if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour < 0 ||
      tm.tm_hour > 23 || tm.tm_min < 0 || tm.tm_min > 59 || tm.tm_sec < 0 || tm.tm_sec > 60)
    return std::nullopt;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  tm.tm_isdst = -1;  // local time; let the C library decide about summer time
  const std::time_t seconds = std::mktime(&tm);
  // mktime shifts a day the month lacks, so 31 February becomes a date in early March. Its failure
  // value, -1, is also the last second before 1970 UTC, which is therefore refused too.
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(seconds);
}

TimePoint GetDate(std::string_view key) {
  const TimePoint now = Clock::Now();
  // For an absent key the current time goes through text and back, so it loses its fraction of a
  // second.
  const std::string text = Prefs::GetString(key, FormatDate(now));
  if (auto parsed = ParseDate(text)) return *parsed;
  Debug::Log("The saved date under " + std::string(key) + " is unreadable: '" + text +
             "'; counting it as long past");
  return kLongPast;
}

void SetDate(std::string_view key, TimePoint t) { Prefs::SetString(key, FormatDate(t)); }

std::uint64_t LocalTicks(TimePoint t) {
  const LocalDateTime local = Clock::Local(t);
  // Midnight on 1 January 1970 local time gives 719162 * 86400 = 62135596800 seconds, or
  // 621355968000000000 ticks.
  constexpr std::int64_t kDaysYear1To1970 = 719162;
  const std::int64_t days = DaysFromCivil(local.year, static_cast<unsigned>(local.month),
                                          static_cast<unsigned>(local.day)) +
                            kDaysYear1To1970;
  const std::int64_t seconds = days * 86400 + local.hour * 3600 + local.minute * 60 + local.second;
  const auto sinceEpoch = t.time_since_epoch();
  // Rounding down rather than towards zero keeps the fraction non-negative for times before 1970
  // as well.
  const auto subSecond = sinceEpoch - std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  const std::int64_t subTicks =
      std::chrono::duration_cast<std::chrono::nanoseconds>(subSecond).count() / 100;
  return static_cast<std::uint64_t>(seconds * 10'000'000 + subTicks);
}

void AddToRewardTotal(int amount) {
  Prefs::SetInt(kMyRewardKey, Prefs::GetInt(kMyRewardKey, kMyRewardKeyDefault) + amount);
  Prefs::Save();
}

}  // namespace tov::PrefKeys
