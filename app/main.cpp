// Tovrane: the executable. Parses the command line, picks the backends (window or headless,
// real or scripted services), builds the first scene and runs the frame loop.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "autopilot.h"
#include "command_line.h"
#include "content/level/map_validator.h"
#include "content/scenes.h"
#include "content/sounds/sounds.h"
#include "driver_wiring.h"
#include "host.h"
#include "match/enums.h"
#include "match/game_manager.h"
#include "match/mode_manager.h"
#include "platform/automation/driver.h"
#include "platform/core/data_sync.h"
#include "platform/core/engine.h"
#include "platform/core/memory.h"
#include "platform/prefs/prefs.h"
#include "platform/render/components.h"
#include "platform/render/image.h"
#include "platform/services/services.h"
#include "platform/services/startup.h"
#include "windowed.h"

namespace {

using tov::app::Options;

constexpr long kDefaultHeadlessFrames = 600;  // ten seconds of game time at 60 fps

void StartFirstScene(const Options& options) {
  tov::content::RegisterScenes();
  if (auto map = tov::ParseMaps(options.map)) tov::GameManager::selectedMap = *map;
  if (auto mode = tov::ParseGameMode(options.mode)) tov::ModeManager::gameMode = *mode;
  if (auto level = tov::ParseDifficultyLevel(options.difficulty))
    tov::ModeManager::difficultyLevel = *level;
  // --map starts straight in a match; otherwise the game opens on the home menu.
  std::string first = options.map.empty() ? "Home Scene" : "Gameplay";
  if (!options.demoScene.empty()) first = options.demoScene;
  if (!tov::SceneManager::IsRegistered(first)) {
    tov::Debug::Log("The scene '" + first + "' is not part of this build yet");
    return;
  }
  tov::SceneManager::LoadScene(first);
}

// Earlier page builds kept the music in the data folder, which every copy into IndexedDB
// carried: it goes, and the next copy takes it out of IndexedDB too.
void ForgetMusicKeptInDataFolder() {
  std::error_code ec;
  if (std::filesystem::remove_all(tov::Paths::InDataDir("sounds"), ec) > 0)
    tov::DataSync::Changed();
}

// The end of every run: a normal quit saves. After a windowed run in a page this is called
// from the browser's last frame, long after main() has given the frames away.
int Shutdown(int status) {
  tov::World::Reset();
  tov::Services::Reset();
  tov::Prefs::Close();
  tov::sounds::StopBackgroundWork();
  return status;
}

int RunHeadless(const Options& options) {
  tov::World& world = tov::World::Get();
  if (options.drive) {
    tov::Driver driver([&](double dt) { world.Step(dt); });
    tov::app::WireDriver(/*windowed=*/false);
    world.Step(tov::Driver::kFrameStep);  // activates the first scene before any command
    driver.Run(std::cin, std::cout);
    return 0;
  }
  long frames = options.frames >= 0 ? options.frames : kDefaultHeadlessFrames;
  for (long i = 0; i < frames; ++i) world.Step(tov::Driver::kFrameStep);
  std::printf("Tovrane ran headless: %ld frames, %.1f s of game time, scene '%s'.\n", frames,
              tov::Time::time, tov::SceneManager::ActiveSceneName().c_str());
  std::printf("Data folder: %s (log: %s)\n", tov::Paths::DataDir().c_str(),
              tov::Paths::InDataDir("log.txt").c_str());
  return 0;
}

tov::app::AutopilotSettings AutopilotSettingsOf(const Options& options) {
  tov::app::AutopilotSettings settings;
  settings.matches = options.autopilot;
  settings.progressEvery = options.progressEvery;
  if (auto map = tov::ParseMaps(options.map)) settings.maps = {*map};
  if (auto mode = tov::ParseGameMode(options.mode)) settings.mode = *mode;
  if (auto level = tov::ParseDifficultyLevel(options.difficulty)) settings.difficulty = *level;
  return settings;
}

int RunAutopilot(const Options& options) {
  const tov::app::AutopilotSettings settings = AutopilotSettingsOf(options);
  if (!options.windowed) return Shutdown(tov::app::RunAutopilotHeadless(settings));
  auto pilot = std::make_shared<tov::app::Autopilot>(settings);
  if (!options.shotsDir.empty()) {
    std::filesystem::create_directories(options.shotsDir);
    pilot->OnMoment([dir = options.shotsDir](const std::string& file) {
      const std::string path = (std::filesystem::path(dir) / file).string();
      tov::Graphics::RequestCapture([path](const tov::Image& frame) {
        if (!tov::WritePng(path, frame)) tov::Debug::Log("Could not write the screenshot " + path);
      });
    });
  }
  std::string windowError;
  auto status = std::make_shared<int>(0);
  if (!tov::app::RunWindowed(
          options, &windowError, [pilot] { return pilot->Tick(); },
          [pilot, status] { *status = Shutdown(tov::app::FinishAutopilot(*pilot)); })) {
    tov::app::host::ShowError("tovrane: no window could be opened (" + windowError + ")");
    return Shutdown(1);
  }
  return *status;
}

}  // namespace

int main(int argc, char** argv) {
  tov::Memory::ConfigureAllocator();
  std::string error;
  auto args = tov::app::host::Arguments(argc, argv, &error);
  auto parsed = args ? tov::app::ParseCommandLine(*args, &error) : std::nullopt;
  if (!parsed) {
    tov::app::host::ShowError("tovrane: " + error);
    std::fputs(tov::app::Usage(), stderr);
    return 2;
  }
  const Options& options = *parsed;
  if (options.help) {
    std::fputs(tov::app::Usage(), stdout);
    return 0;
  }

  tov::MainThread::BindToCurrentThread();
  if (!options.dataDir.empty()) tov::Paths::SetDataDir(options.dataDir);
  tov::Debug::SetFile(tov::Paths::InDataDir("log.txt"));
  if (options.seed) tov::Random::InitState(*options.seed);

  if (!options.validateMap.empty()) {
    const std::vector<std::string> problems = tov::level::ValidateMap(options.validateMap);
    for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
    if (problems.empty()) std::printf("%s: valid\n", options.validateMap.c_str());
    return problems.empty() ? 0 : 1;
  }

  if (options.analyticsReport) {
    std::fputs(tov::services::AnalyticsReportText().c_str(), stdout);
    return 0;
  }

  // The sounds are synthesised on a worker from now on, off every scene load; the music
  // (most of the work) is kept for the next run (in a page, for this visit only).
  tov::sounds::MakeInBackground(tov::Paths::InCacheDir("sounds/music.kept"));
  if constexpr (tov::app::host::kInPage) ForgetMusicKeptInDataFolder();
  tov::Prefs::Open(tov::Paths::InDataDir("prefs.db"));
  if (!options.drive) tov::services::Start();  // the driver installs its own doubles
  StartFirstScene(options);
  if (options.autopilot > 0) return RunAutopilot(options);
  if (options.headless) return Shutdown(RunHeadless(options));
  std::string windowError;
  if (tov::app::RunWindowed(options, &windowError, {}, [] { Shutdown(0); })) return 0;
  if constexpr (tov::app::host::kInPage) {
    tov::app::host::ShowError("This browser could not start the game's WebGL 2 drawing (" +
                              windowError + ").");
    return Shutdown(1);
  }
  // No display (a server, a container, CI): still play the match headless and say so.
  std::fprintf(stderr,
               "tovrane: no window could be opened (%s); running headless instead.\n"
               "tovrane: to see the game on a machine without a screen, run it under "
               "xvfb-run; --headless skips this attempt.\n",
               windowError.c_str());
  return Shutdown(RunHeadless(options));
}
