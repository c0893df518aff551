#pragma once
// An ordered, in-memory record of the analytics and ad calls the game made, read by index
// (the automation driver's "events" command). Entries are small JSON objects such as
//   {"kind":"progression","status":"Start","name":"LevelHide"}
//   {"kind":"design","name":"Tovrane:0.1.0Mode:Hide"}
//   {"kind":"ad","type":"interstitial","available":true}
// Append is safe from any thread. The log is unbounded: a session makes a handful of calls
// per match.
#include <cstddef>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

namespace tov {

class EventLog {
 public:
  EventLog() = default;
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  void Append(nlohmann::json entry);
  std::size_t Size() const;
  // Entries from `index` on (none when index >= Size()); `next` receives the index to ask
  // for next time.
  std::vector<nlohmann::json> Since(std::size_t index, std::size_t* next = nullptr) const;
  // Entries whose "kind" equals `kind`, in order (a convenience for tests and tools).
  std::vector<nlohmann::json> OfKind(std::string_view kind) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<nlohmann::json> entries_;
};

}  // namespace tov
