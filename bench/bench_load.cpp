// Loading "Gameplay" on each map: from LoadScene to the end of the scene's first frame.
//
//   first_run  the first load of a run on a new machine: nothing kept in the data folder
//   launch     the first load of a later run: the navmesh and the music kept by an earlier
//              run (a child process does that first run)
//   restart    loading the scene again within a run
//
// The first two are one load per process (the sounds are made once per run, on the worker
// the game starts at launch, as here): run the program several times and take the median,
// e.g. `for i in 1 2 3 4 5; do bench_load --benchmark_filter=Mall/launch; done`.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "content/scenes.h"
#include "content/sounds/sounds.h"
#include "match/enums.h"
#include "match/game_manager.h"
#include "platform/core/engine.h"
#include "platform/navigation/navigation.h"

namespace {

namespace fs = std::filesystem;
using tov::Maps;

constexpr double kStep = 1.0 / 60.0;

enum class Case { FirstRun, Launch, Restart };

// A data folder of this process's own, emptied.
std::string FreshDataDir() {
  const fs::path dir =
      fs::temp_directory_path() / ("tovrane-bench-load-" + std::to_string(getpid()));
  fs::remove_all(dir);
  tov::Paths::SetDataDir(dir.string());
  return dir.string();
}

void LoadOnce() {
  tov::SceneManager::LoadScene("Gameplay");
  tov::World::Get().Step(kStep);  // built at the end of this frame
  tov::World::Get().Step(kStep);  // the scene's first frame
}

// What the game does at launch, then one load.
void Launch(Maps map) {
  tov::content::RegisterScenes();
  tov::GameManager::selectedMap = map;
  tov::sounds::MakeInBackground(tov::Paths::InDataDir("sounds/music.kept"));
}

void GameplayLoad(benchmark::State& state, Maps map, Case kind) {
  tov::Debug::SetEcho(false);
  const std::string dir = FreshDataDir();
  if (kind == Case::Launch) {
    // An earlier run in a process of its own leaves what it keeps in the data folder.
    const pid_t child = fork();
    if (child == 0) {
      Launch(map);
      LoadOnce();
      tov::sounds::BackgroundTrack()->Make();
      tov::sounds::StopBackgroundWork();
      _exit(tov::Navigation::ActiveMesh() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || status != 0)
      state.SkipWithError("the earlier run failed");
  }
  Launch(map);
  if (kind == Case::Restart) {
    LoadOnce();
    tov::World::Reset();
  }
  for (auto _ : state) {
    LoadOnce();
    state.PauseTiming();
    if (tov::SceneManager::ActiveSceneName() != "Gameplay" || !tov::Navigation::ActiveMesh())
      state.SkipWithError("the level did not load");
    tov::World::Reset();
    state.ResumeTiming();
  }
  tov::World::Reset();
  tov::sounds::StopBackgroundWork();
  fs::remove_all(dir);
}

const bool registered = [] {
  for (const Maps map : {Maps::Mall, Maps::Home}) {
    const std::string name = "BM_GameplayLoad/" + tov::NameOf(map);
    benchmark::RegisterBenchmark(
        (name + "/first_run").c_str(),
        [map](benchmark::State& s) { GameplayLoad(s, map, Case::FirstRun); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/launch").c_str(),
                                 [map](benchmark::State& s) { GameplayLoad(s, map, Case::Launch); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/restart").c_str(), [map](benchmark::State& s) {
      GameplayLoad(s, map, Case::Restart);
    })->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
