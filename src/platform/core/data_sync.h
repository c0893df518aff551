#pragma once
// Keeping the data folder once its files are written. On the desktop a written file is on
// disk and there is nothing more to do. In the browser the folder lives in the page's memory
// and is copied into the page's IndexedDB in the background: every write asks for a copy,
// and the asks made while a copy runs fold into one copy after it (one running, one
// waiting), so a burst of saves costs one or two copies, not one each.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace tov {

// The folding of copy requests, apart from what does the copying. Any thread.
class CopyQueue {
 public:
  // `start` begins a copy that ends with one call of Finished, on any thread, possibly
  // before `start` returns. It is called without the lock held.
  explicit CopyQueue(std::function<void()> start) : start_(std::move(start)) {}

  // One more change to keep: starts a copy, or has one follow the running copy.
  void Request();
  // The running copy ended; `kept` is false when it failed.
  void Finished(bool kept);

  struct Counts {
    std::uint64_t changes = 0;  // Request calls so far
    std::uint64_t kept = 0;     // changes known to be in a finished copy
    std::uint64_t started = 0;  // copies started
    std::uint64_t failed = 0;   // copies that ended in failure
    bool running = false;
    bool waiting = false;  // a copy follows the running one
  };
  Counts counts() const;

 private:
  void StartLocked(std::unique_lock<std::mutex>& lock);

  std::function<void()> start_;
  mutable std::mutex mutex_;
  Counts counts_;
  std::uint64_t covered_ = 0;  // changes the running copy was started for
};

struct DataSync {
  enum class Store {
    kDisk,       // the desktop: written is kept
    kIndexedDb,  // the browser: copied into IndexedDB after writes
    kMemory,     // the browser without IndexedDB: nothing outlives the page
  };

  // A file in the data folder was written, replaced or removed. Any thread.
  static void Changed();
  static Store Where();
  static const char* NameOf(Store store);  // "disk", "indexeddb", "memory"
  // Every change so far has reached lasting storage (always on the desktop, never in memory).
  static bool AllKept();
  static CopyQueue::Counts Counts();
};

}  // namespace tov
