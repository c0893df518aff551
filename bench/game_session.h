#pragma once
// The game as the benchmarks run it, headless: a fresh store in a temporary folder, the
// driver's commands and the game's scenes registered, as the game's main sets them up.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "content/scenes.h"
#include "driver_wiring.h"
#include "platform/core/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/services/services.h"

namespace tov::bench {

class GameSession {
 public:
  GameSession() = default;
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;
  ~GameSession() {
    World::Reset();
    Services::Reset();
    Prefs::Close();
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  // False when no store could be made; `name` tells the temporary folders apart.
  bool Open(const std::string& name) {
    std::string dir = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!mkdtemp(dir.data())) return false;
    dir_ = dir;
    Debug::SetEcho(false);
    World::Reset();
    Services::Reset();
    if (!Prefs::Open(dir_ + "/prefs.db")) return false;
    app::WireDriver(false);
    content::RegisterScenes();
    return true;
  }

 private:
  std::string dir_;
};

inline double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace tov::bench
