/*
 * Brings about real conditions under which a SQLite file cannot be used normally, and ends them
 * again. Block picks a Blocker whose constructor sets the condition up and whose destructor takes
 * it down. A failed set-up leaves its reason in unavailable_, which the attribute and mount kinds
 * also consult so that they undo only what they did. The folder kind needs nothing specific to
 * Linux and is built on both platforms.
 */
#include "support/store_conditions.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/sqlite/sqlite_db.h"

namespace tov::testing {
namespace {

namespace fs = std::filesystem;

#ifdef __EMSCRIPTEN__
// WebAssembly has no file attributes, mounts or second process: these conditions cannot
// be made there, and the tests that need them say so and skip.
class Unmakeable final : public Blocker {
 public:
  Unmakeable() { unavailable_ = "not available under WebAssembly (no ioctl, mount or fork)"; }
};
#else
// Reads errno, so call it directly after the call that failed, before another one can overwrite
// it.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// Setting the attribute takes a privilege and a file system that supports it; lacking either, the
// reason ends up in unavailable_.
class ImmutableFile final : public Blocker {
 public:
  explicit ImmutableFile(const std::string& path) : path_(path) {
    if (!SetFlag(true)) unavailable_ = Errno("cannot make " + path + " immutable");
  }
  ~ImmutableFile() override {
    if (unavailable_.empty()) SetFlag(false);
  }

 private:
  bool SetFlag(bool on) const {
    // Read-only access is enough for the ioctl, and an immutable file could not be opened for
    // writing when the flag has to come off.
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      // Changes the one bit and keeps the file's other attributes as they were read.
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // close may change errno, and the constructor still has to report why the ioctl failed.
    const int saved = errno;
    close(fd);
    errno = saved;
    return ok;
  }

  std::string path_;
};

// The mount lives in a mount namespace of this process's own (its children share it), so
// nothing outside the test sees it.
class ReadOnlyFolder final : public Blocker {
 public:
  explicit ReadOnlyFolder(const std::string& folder) : folder_(folder) {
    // Runs once per process: later objects share the namespace, or the same failure text.
    static const std::string ownNamespace = [] {
      if (unshare(CLONE_NEWNS) != 0) return Errno("no mount namespace of our own");
      // A new namespace can still share mount events with the old one; making all mounts private
      // stops the ones below from spreading out.
      if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Errno("cannot make the mounts private");
      return std::string();
    }();
    unavailable_ = ownNamespace;
    if (!unavailable_.empty()) return;
    // The bind turns the folder into a mount of its own, so the read-only remount affects just
    // this folder. It takes two calls because a plain bind ignores MS_RDONLY.
    if (mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      unavailable_ = Errno("cannot bind " + folder_);
      return;
    }
    if (mount(nullptr, folder_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      unavailable_ = Errno("cannot remount " + folder_ + " read-only");
      // The destructor skips the unmount once unavailable_ is set, so the bind has to be removed
      // here.
      umount2(folder_.c_str(), MNT_DETACH);
    }
  }
  ~ReadOnlyFolder() override {
    if (unavailable_.empty()) umount2(folder_.c_str(), MNT_DETACH);
  }

 private:
  std::string folder_;
};

// A child process that takes the lock, says so through a pipe and lets go when its other
// pipe closes.
class LockingProcess final : public Blocker {
 public:
  LockingProcess(const std::string& path, bool exclusive) {
    int ready[2], release[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0) {
      unavailable_ = Errno("no pipe");
      return;
    }
    pid_ = fork();
    if (pid_ < 0) {
      unavailable_ = Errno("cannot fork");
      return;
    }
    if (pid_ == 0) {
      close(ready[0]);
      // If the child kept its copy of the write end, its read loop would never see the end of the
      // pipe and the parent would wait forever.
      close(release[1]);
      sqlite3* db = nullptr;
      // In WAL mode BEGIN EXCLUSIVE alone still admits readers, hence the locking mode set before
      // it. The insert needs a prefs table and is rolled back at the end.
      const char* sql = exclusive ? "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                    "INSERT INTO prefs(key, value) VALUES('held', 1)"
                                  : "BEGIN IMMEDIATE";
      const bool held = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                        sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
      const char answer = held ? 'y' : 'n';
      if (write(ready[1], &answer, 1) != 1) _exit(1);
      char byte;
      while (read(release[0], &byte, 1) > 0) {
      }
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(db);
      // Leaves without running exit handlers or flushing output buffers copied from the test
      // process.
      _exit(0);
    }
    // With the parent's copy closed, a child that dies without answering ends the read below
    // instead of blocking it.
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char answer = 'n';
    if (read(ready[0], &answer, 1) != 1 || answer != 'y')
      unavailable_ = "the locking process could not take the lock";
    close(ready[0]);
  }
  ~LockingProcess() override {
    // Closing comes first, since the child exits only after that; waitpid then returns once its
    // locks are gone.
    if (release_ >= 0) close(release_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};
#endif

class FolderAsJournal final : public Blocker {
 public:
  explicit FolderAsJournal(const std::string& path) : folder_(path + sqlite::kJournalSuffix) {
    std::error_code ec;
    // Also false when the name already exists, even as a folder.
    if (!fs::create_directory(folder_, ec)) unavailable_ = "cannot create " + folder_;
  }
  ~FolderAsJournal() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

 private:
  std::string folder_;
};

}  // namespace

const char* NameOf(Blocked kind) {
  switch (kind) {
    case Blocked::kImmutableFile: return "ImmutableFile";
    case Blocked::kReadOnlyFolder: return "ReadOnlyFolder";
    case Blocked::kWriteLocked: return "WriteLocked";
    case Blocked::kExclusivelyLocked: return "ExclusivelyLocked";
    case Blocked::kFolderAsJournal: return "FolderAsJournal";
  }
  return "?";
}

bool ContentsReadable(Blocked kind) { return kind != Blocked::kExclusivelyLocked; }

std::unique_ptr<Blocker> Block(Blocked kind, const std::string& dbPath) {
  switch (kind) {
#ifdef __EMSCRIPTEN__
    case Blocked::kImmutableFile:
    case Blocked::kReadOnlyFolder:
    case Blocked::kWriteLocked:
    case Blocked::kExclusivelyLocked: return std::make_unique<Unmakeable>();
#else
    case Blocked::kImmutableFile: return std::make_unique<ImmutableFile>(dbPath);
    case Blocked::kReadOnlyFolder:
      // For "/data/prefs.db" this is "/data".
      return std::make_unique<ReadOnlyFolder>(fs::path(dbPath).parent_path().string());
    case Blocked::kWriteLocked: return std::make_unique<LockingProcess>(dbPath, false);
    case Blocked::kExclusivelyLocked: return std::make_unique<LockingProcess>(dbPath, true);
#endif
    case Blocked::kFolderAsJournal: return std::make_unique<FolderAsJournal>(dbPath);
  }
  return nullptr;
}

}  // namespace tov::testing
