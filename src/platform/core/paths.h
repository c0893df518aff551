#pragma once
// The app's writable data folder: preferences, analytics log, log file, screenshots.
#include <string>

namespace tov {

struct Paths {
  // Resolution order: an explicit SetDataDir, $TOVRANE_DATA_DIR, $XDG_DATA_HOME/tovrane,
  // ~/.local/share/tovrane; in the browser build, after $TOVRANE_DATA_DIR, kWebDataDir.
  // The folder is created on first use.
  static const std::string& DataDir();
  static void SetDataDir(const std::string& dir);
  static std::string InDataDir(const std::string& fileName);
  // Where a file the game can make again goes (the music it synthesises): the data folder
  // on the desktop; in the browser kWebCacheDir, so that megabytes of it are not copied
  // into IndexedDB after every save. Created on first use.
  static std::string InCacheDir(const std::string& fileName);

  // The browser build's data folder. The page keeps it in IndexedDB: that storage is
  // mounted here before main() runs.
  static constexpr const char* kWebDataDir = "/data";
  // The browser build's cache folder: in the page's memory only, made again each visit.
  static constexpr const char* kWebCacheDir = "/cache";
};

}  // namespace tov
