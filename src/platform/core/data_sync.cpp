#include "platform/core/data_sync.h"

#include <algorithm>
#include <atomic>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#endif

namespace tov {

void CopyQueue::Request() {
  std::unique_lock lock(mutex_);
  ++counts_.changes;
  if (counts_.running) {
    counts_.waiting = true;
    return;
  }
  StartLocked(lock);
}

void CopyQueue::Finished(bool kept) {
  std::unique_lock lock(mutex_);
  if (!counts_.running) return;
  if (kept)
    counts_.kept = std::max(counts_.kept, covered_);
  else
    ++counts_.failed;
  counts_.running = false;
  if (counts_.waiting) StartLocked(lock);
}

CopyQueue::Counts CopyQueue::counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

void CopyQueue::StartLocked(std::unique_lock<std::mutex>& lock) {
  counts_.running = true;
  counts_.waiting = false;
  ++counts_.started;
  // A copy taken from now on holds every change asked for so far.
  covered_ = counts_.changes;
  lock.unlock();
  start_();
}

namespace {

#ifdef __EMSCRIPTEN__
// Set once, before main, by the page's loading of the folder.
std::atomic<DataSync::Store> gStore{DataSync::Store::kMemory};

// The copy runs on the browser's main thread, which owns the file system; the call is queued
// there from any thread and never waits for it.
void StartCopy() {
  MAIN_THREAD_ASYNC_EM_ASM({ Module['tovCopyDataFolder'](); });
}
#else
void StartCopy() {}
#endif

CopyQueue& Queue() {
  static CopyQueue queue(StartCopy);
  return queue;
}

}  // namespace

const char* DataSync::NameOf(Store store) {
  switch (store) {
    case Store::kDisk: return "disk";
    case Store::kIndexedDb: return "indexeddb";
    case Store::kMemory: return "memory";
  }
  return "?";
}

#ifdef __EMSCRIPTEN__

void DataSync::Changed() {
  if (gStore.load() == Store::kIndexedDb) Queue().Request();
}

DataSync::Store DataSync::Where() { return gStore.load(); }

bool DataSync::AllKept() {
  if (gStore.load() != Store::kIndexedDb) return false;
  const CopyQueue::Counts c = Queue().counts();
  return c.kept == c.changes;
}

#else

void DataSync::Changed() {}
DataSync::Store DataSync::Where() { return Store::kDisk; }
bool DataSync::AllKept() { return true; }

#endif

CopyQueue::Counts DataSync::Counts() { return Queue().counts(); }

}  // namespace tov

#ifdef __EMSCRIPTEN__
// Called by the page's script (src/platform/core/web/data_folder.js), on the main thread.
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* tov_data_folder_path() { return tov::Paths::kWebDataDir; }

// Before main: whether the folder came from IndexedDB; `note` says why not.
EMSCRIPTEN_KEEPALIVE void tov_data_folder_loaded(int kept, const char* note) {
  using tov::DataSync;
  tov::gStore = kept ? DataSync::Store::kIndexedDb : DataSync::Store::kMemory;
  const std::string folder = tov::Paths::kWebDataDir;
  if (kept)
    tov::Debug::Log("data folder " + folder + ": loaded from IndexedDB");
  else
    tov::Debug::Log("data folder " + folder + ": kept in this page's memory only (" + note +
                    "); nothing in it outlives the page");
}

// Another tab took the save over: from now on nothing of this page's folder is kept.
EMSCRIPTEN_KEEPALIVE void tov_data_folder_handed_over() {
  tov::gStore = tov::DataSync::Store::kMemory;
  tov::Debug::Log(std::string("data folder ") + tov::Paths::kWebDataDir +
                  ": the save moved to another tab; nothing more is kept from this page");
}

// A copy ended. A failure is logged once until a copy works again (the page's console has
// the reason); the next change tries again.
EMSCRIPTEN_KEEPALIVE void tov_data_folder_copied(int kept) {
  static bool failing = false;
  if (!kept && !failing)
    tov::Debug::Log("data folder: copying to IndexedDB failed; the next save tries again");
  failing = !kept;
  tov::Queue().Finished(kept != 0);
}
}
#endif
