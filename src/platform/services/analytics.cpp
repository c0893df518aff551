/*
 * Turns analytics calls into small JSON entries and appends them to an event log. The entry
 * builders are free functions, so another implementation can record the same shapes; the recording
 * service here does nothing more than pass their results to Append.
 */
#include "platform/services/analytics.h"

#include <string>

namespace tov {

std::string_view NameOf(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start: return "Start";
    case ProgressionStatus::Complete: return "Complete";
    case ProgressionStatus::Fail: return "Fail";
  }
  return "Unknown";
}

// Matches through NameOf, so both directions share one spelling. The match is case-sensitive:
// "start" gives nullopt, and so does "Unknown".
std::optional<ProgressionStatus> ParseProgressionStatus(std::string_view text) {
  for (ProgressionStatus s :
       {ProgressionStatus::Start, ProgressionStatus::Complete, ProgressionStatus::Fail})
    if (NameOf(s) == text) return s;
  return std::nullopt;
}

nlohmann::json AnalyticsInitializeEntry() {
  return {{"kind", "analytics"}, {"type", "initialize"}};
}

nlohmann::json ProgressionEntry(ProgressionStatus status, std::string_view name) {
  return {{"kind", "progression"},
          {"status", std::string(NameOf(status))},
          {"name", std::string(name)}};
}

nlohmann::json DesignEntry(std::string_view name) {
  return {{"kind", "design"}, {"name", std::string(name)}};
}

void RecordingAnalytics::Initialize() { events_.Append(AnalyticsInitializeEntry()); }

void RecordingAnalytics::ProgressionEvent(ProgressionStatus status, std::string_view name) {
  events_.Append(ProgressionEntry(status, name));
}

void RecordingAnalytics::DesignEvent(std::string_view name) { events_.Append(DesignEntry(name)); }

}  // namespace tov
