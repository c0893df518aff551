#pragma once
// A damaged store file is moved aside with its journal, never written over.
#include <string>

namespace tov::sqlite {

// The file, or a symlink of that name, is there.
bool Exists(const std::string& path);

// Moves `path` and its "-wal"/"-shm" journal files to an unused name beside it
// ("<path>.damaged-<local time>", then "-2", "-3"...), never replacing an earlier copy.
// Returns the new name of the main file, or "" with `error` set.
std::string SetAside(const std::string& path, std::string& error);

}  // namespace tov::sqlite
