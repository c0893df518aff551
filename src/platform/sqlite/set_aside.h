#pragma once
// A damaged store file is moved aside with its journal, never written over.
#include <string>

namespace tov::sqlite {

// The files SQLite keeps beside a database: the write-ahead journal and its index (the
// desktop), the rollback journal (the browser, or where the write-ahead one is unavailable).
inline constexpr const char* kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

// The file, or a symlink of that name, is there.
bool Exists(const std::string& path);
// Any of the database's journal files is there.
bool HasJournal(const std::string& path);

// Moves `path` and its journal files (kJournalSuffixes) to an unused name beside it
// ("<path>.damaged-<local time>", then "-2", "-3"...), never replacing an earlier copy.
// Returns the new name of the main file, or "" with `error` set.
std::string SetAside(const std::string& path, std::string& error);

}  // namespace tov::sqlite
