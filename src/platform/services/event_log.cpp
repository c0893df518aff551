/*
 * Keeps JSON entries in arrival order behind one mutex and hands out copies, so a reader can work
 * on its result while other threads append.
 */
#include "platform/services/event_log.h"

#include <utility>

namespace tov {

void EventLog::Append(nlohmann::json entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
}

std::size_t EventLog::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::vector<nlohmann::json> EventLog::Since(std::size_t index, std::size_t* next) const {
  std::lock_guard lock(mutex_);
  std::vector<nlohmann::json> out;
  if (index < entries_.size())
    out.assign(entries_.begin() + static_cast<std::ptrdiff_t>(index), entries_.end());
  // An index past the end comes back unchanged: with 5 entries, asking from 9 gives none and next
  // 9, while asking from 3 gives two and next 5.
  if (next) *next = entries_.size() > index ? entries_.size() : index;
  return out;
}

std::vector<nlohmann::json> EventLog::OfKind(std::string_view kind) const {
  std::lock_guard lock(mutex_);
  std::vector<nlohmann::json> out;
  for (const auto& e : entries_) {
    const auto it = e.find("kind");
    if (it != e.end() && it->is_string() && it->get_ref<const std::string&>() == kind)
      out.push_back(e);
  }
  return out;
}

void EventLog::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace tov
