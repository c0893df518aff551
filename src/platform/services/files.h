#pragma once
// Files in the app's writable data folder (Paths::DataDir()), by plain file name. Names are
// confined to that folder: an empty name, ".", "..", a name with '/' or '\\', a control
// character or more than kMaxNameLength bytes is refused and logged, and the call fails.
// Main thread (or any one thread at a time).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tov {

struct Files {
  static constexpr std::size_t kMaxNameLength = 255;  // bytes, the file system's limit

  static std::string Folder();  // the data folder
  static bool IsValidName(std::string_view name);
  // The full path of `name` in the data folder; "" (logged) when the name is refused.
  static std::string PathOf(std::string_view name);

  static bool Exists(std::string_view name);
  // Removes a file; false when absent, refused or not a file (a folder is never removed).
  static bool Delete(std::string_view name);
  // Replaces the file's content all at once: written to a temporary file in the folder,
  // flushed, then renamed over the name, so a crash leaves the old or the new file whole.
  static bool WriteBytes(std::string_view name, std::span<const std::uint8_t> bytes);
  static bool WriteBytes(std::string_view name, std::string_view bytes);
  static std::optional<std::vector<std::uint8_t>> ReadBytes(std::string_view name);
  // Names of the files directly in the folder matching `pattern`, sorted. '*' matches any
  // run of characters (also none), '?' any one character, everything else itself (case
  // matters). A pattern is checked like a name.
  static std::vector<std::string> List(std::string_view pattern);
  static bool Matches(std::string_view pattern, std::string_view name);
};

}  // namespace tov
