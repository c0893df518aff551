#pragma once
// The app's writable data folder: preferences, analytics log, log file, screenshots.
#include <string>

namespace tov {

struct Paths {
  // Resolution order: an explicit SetDataDir, $TOVRANE_DATA_DIR, $XDG_DATA_HOME/tovrane,
  // ~/.local/share/tovrane. The folder is created on first use.
  static const std::string& DataDir();
  static void SetDataDir(const std::string& dir);
  static std::string InDataDir(const std::string& fileName);
};

}  // namespace tov
