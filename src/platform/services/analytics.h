#pragma once
// The analytics service the game reports play to, reached through Services::Analytics().
// Calls are made on the main thread.
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/event_log.h"

namespace tov {

enum class ProgressionStatus { Start, Complete, Fail };

std::string_view NameOf(ProgressionStatus status);  // "Start", "Complete", "Fail"
std::optional<ProgressionStatus> ParseProgressionStatus(std::string_view text);

class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void Initialize() = 0;
  virtual void ProgressionEvent(ProgressionStatus status, std::string_view name) = 0;
  virtual void DesignEvent(std::string_view name) = 0;
};

// The entries every analytics implementation records to the event log:
//   {"kind":"analytics","type":"initialize"}
//   {"kind":"progression","status":"Start","name":"LevelHide"}
//   {"kind":"design","name":"Tovrane:0.1.0Mode:Hide"}
nlohmann::json AnalyticsInitializeEntry();
nlohmann::json ProgressionEntry(ProgressionStatus status, std::string_view name);
nlohmann::json DesignEntry(std::string_view name);

// Records to the event log only; stores nothing. For tests and tools.
class RecordingAnalytics final : public Analytics {
 public:
  explicit RecordingAnalytics(EventLog& events) : events_(events) {}
  void Initialize() override;
  void ProgressionEvent(ProgressionStatus status, std::string_view name) override;
  void DesignEvent(std::string_view name) override;

 private:
  EventLog& events_;
};

}  // namespace tov
