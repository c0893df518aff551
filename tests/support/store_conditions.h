#pragma once
// Real ways a healthy store file stops being usable for a while, for the tests of the store
// and of the game around it. Each lasts as long as its object; none changes the file's bytes.
#include <memory>
#include <ostream>
#include <string>

namespace tov::testing {

enum class Blocked {
  kImmutableFile,      // the file's immutable attribute (chattr +i)
  kReadOnlyFolder,     // its folder mounted read-only over itself
  kWriteLocked,        // another process inside a write transaction: reading still works
  kExclusivelyLocked,  // another process holding an exclusive lock: nothing can read it
  kFolderAsJournal,    // a folder named like the journal ("prefs.db-wal" on the desktop)
};

const char* NameOf(Blocked kind);
inline void PrintTo(Blocked kind, std::ostream* os) { *os << NameOf(kind); }
// Whether a reader can still get at the file's contents.
bool ContentsReadable(Blocked kind);

class Blocker {
 public:
  virtual ~Blocker() = default;
  // Why this machine cannot make the condition; "" when it holds.
  const std::string& unavailable() const { return unavailable_; }

 protected:
  std::string unavailable_;
};

// Makes `kind` hold for the store file at `dbPath` until the result is destroyed. Call it
// while this process has no connection to the file open (the locking kinds fork).
std::unique_ptr<Blocker> Block(Blocked kind, const std::string& dbPath);

}  // namespace tov::testing
