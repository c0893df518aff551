#pragma once
// Files that keep something costly to compute between runs (a baked navmesh, synthesised
// music): the bytes are stored with a key saying what they were computed from, and are
// given back only when the file is whole and carries the same key. Writing replaces the
// file whole or not at all (a temporary file of the writing thread's own, renamed over it),
// so readers never see half a file and two writers of the same file each leave a whole one.
// Any thread.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tov {

// 64-bit FNV-1a over whatever is fed in, for keys and checks.
class Fnv64 {
 public:
  void Bytes(const void* data, std::size_t size);
  template <typename T>
  void Value(const T& value) {
    Bytes(&value, sizeof value);
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ull;
};

enum class KeyedFileStatus : std::uint8_t {
  Read,     // `bytes` holds what was stored under the key
  Missing,  // no file (or it cannot be opened)
  Stale,    // a whole file, stored under another key
  Damaged,  // not a whole file of this kind: cut short, bytes changed, not ours
};

struct KeyedFileRead {
  KeyedFileStatus status = KeyedFileStatus::Missing;
  std::vector<std::uint8_t> bytes;
};

KeyedFileRead ReadKeyedFile(const std::string& path, std::uint64_t key);
// Makes the folder as needed. False (logged) when the file could not be written.
bool WriteKeyedFile(const std::string& path, std::uint64_t key,
                    std::span<const std::uint8_t> bytes);

}  // namespace tov
