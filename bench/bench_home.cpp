// The home menu's two waits, headless, through the driver as a tester presses:
//   BM_HomeSceneToInteractive   the "Home Scene" built and started until the start panel's
//                               Play button takes a click (goal: well inside 0.3 s with the
//                               process start; bench/home_start.sh measures the whole launch);
//   BM_GameplayFromMenu         from the press of a mode button until the first frame of
//                               "Gameplay" (goal: 50 ms). The first iteration is the cold
//                               load of the run (map parsed, navmesh made); the rest are warm.
// Wall time per iteration, in milliseconds.
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>

#include "game_session.h"
#include "match/game_manager.h"
#include "platform/automation/driver.h"
#include "platform/core/engine.h"

namespace {

using Clock = std::chrono::steady_clock;
using Json = tov::Driver::Json;

using tov::bench::Ms;

struct Session {
  tov::bench::GameSession game;
  tov::Driver driver{[](double dt) { tov::World::Get().Step(dt); }};

  bool Open() { return game.Open("tov-bench-home"); }
  Json Send(const Json& command) { return Json::parse(driver.HandleLine(command.dump())); }
  bool Click(const std::string& key, const std::string& target) {
    return Send({{"cmd", "click"}, {key, target}}).value("clicked", false);
  }
  void Step() { tov::World::Get().Step(tov::Driver::kFrameStep); }
  std::string Scene() { return tov::SceneManager::ActiveSceneName(); }
  // Steps until the start panel's Play button takes a click; false after `limit` frames.
  bool UntilPlayClicks(int limit = 600) {
    for (int i = 0; i < limit; ++i) {
      if (Click("name", "PlayButton")) return true;
      Step();
    }
    return false;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
};

void BM_HomeSceneToInteractive(benchmark::State& state) {
  Session session;
  if (!session.Open()) {
    state.SkipWithError("no store");
    return;
  }
  for (auto _ : state) {
    const auto start = Clock::now();
    tov::SceneManager::LoadScene("Home Scene");
    session.Step();
    if (!session.UntilPlayClicks()) {
      state.SkipWithError("the Play button never took a click");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    state.counters["ms"] = Ms(Clock::now() - start);
  }
}
BENCHMARK(BM_HomeSceneToInteractive)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_GameplayFromMenu(benchmark::State& state) {
  Session session;
  if (!session.Open()) {
    state.SkipWithError("no store");
    return;
  }
  const std::string map = state.range(0) == 0 ? "Mall" : "Home";
  double cold = -1.0;
  for (auto _ : state) {
    state.PauseTiming();
    tov::SceneManager::LoadScene("Home Scene");
    session.Step();
    if (!session.UntilPlayClicks()) {
      state.SkipWithError("the Play button never took a click");
      return;
    }
    session.Frames(20);
    session.Click("path", "Canvas/mapSelectionPanel/Content/Cards/" + map + "/ModeSelection(true)");
    session.Frames(20);
    state.ResumeTiming();
    const auto start = Clock::now();
    if (!session.Click("path", "Canvas/modeSelectionPanel/Content/Modes/Hide")) {
      state.SkipWithError("the mode button did not take the click");
      return;
    }
    while (session.Scene() != "Gameplay") session.Step();
    const double ms = Ms(Clock::now() - start);
    state.SetIterationTime(ms / 1000.0);
    if (cold < 0) cold = ms;
  }
  state.counters["cold_ms"] = cold;
}
BENCHMARK(BM_GameplayFromMenu)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("home_map")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
