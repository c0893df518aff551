#pragma once
// The game's key-value preferences, kept in one SQLite file in the data folder.
//
// Reads come from an in-memory copy loaded when the store opens; Set/Delete change that copy
// and mark the key dirty; Save writes exactly the dirty keys in one transaction. A normal
// quit calls Close, which saves. A key holds an int or a string, never both: asking for the
// other kind returns the default. Booleans are stored by callers as the ints 1 and 0.
//
// A damaged file (not a database, malformed, not ours) is never written to: it is renamed
// aside next to the original ("prefs.db.damaged-YYYYMMDD-HHMMSS", then "-2", "-3"... if
// taken), the move is logged, and the store starts empty at the original path. A healthy file
// that cannot be written now (locked by another process, read-only file, folder or mount) is
// read as far as it can be and left as it is: changes stay in memory, every Save retries, and
// once the file can be written only the changed keys go into it. Each row keeps a checksum of
// its key and value; a row that does not match it reads as absent, with a log line.
//
// Every call is safe from any thread (one lock inside); the game uses it from the main thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tov {

class Prefs {
 public:
  Prefs() = delete;

  // Opens (creating when absent) the store at `path`, closing any open store first, waiting up
  // to a second for another process's lock. Returns false when the file cannot be written
  // now; the store then runs from what it could read (or from defaults) and every Save retries
  // the file. Without an explicit Open, the first call of any other function
  // opens Paths::InDataDir("prefs.db"), and so does the first call after a Close.
  static bool Open(const std::string& path);
  // Saves, then closes the file. What a normal quit calls.
  static void Close();
  // The path of the store (opening the default one if nothing is open yet).
  static std::string Path();

  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetInt(std::string_view key, int value);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();

  // Commits the dirty keys. True when they are in the file (or nothing was dirty). On failure
  // the reason is logged and the keys stay dirty, so the next Save retries them.
  static bool Save();

  // Diagnostics for tools and tests.
  static std::vector<std::string> Keys();  // every key present, in order
  static std::size_t DirtyCount();         // changes pending since the last successful Save
  static std::uint64_t CommitCount();      // transactions committed by this process
  // Where the last Open moved a damaged file (its journal files get the same name plus their
  // suffix); "" when nothing was set aside.
  static std::string SetAsidePath();
};

}  // namespace tov
