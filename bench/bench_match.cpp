// A whole match with the autopilot playing, headless: every enemy, cone, pickup, the player
// and the UI.
//   BM_HardMatch/map          one Hard Hide match per iteration from "Let's Go" to the end
//                             panel; counters: the median and 99th percentile of the world's
//                             frame (the autopilot's own thinking is not counted), frames,
//                             the enemies and cones seen running (at least one cone per
//                             enemy, or the run fails), how the matches ended, and the
//                             process's peak resident memory (goals: 0.5 ms, 1 ms, 30 MB).
//                             The peak is the whole process's: run one map per process
//                             (--benchmark_filter=BM_HardMatch/home_map:0) for its own.
//   BM_GameplayToFirstFrame/map  "Gameplay" loaded and its first frame run (goal: 100 ms);
//                             the first iteration is the cold load of the run.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <vector>

#include "autopilot.h"
#include "enemies/enemy.h"
#include "enemies/enemy_field_of_view.h"
#include "game_session.h"
#include "match/game_manager.h"
#include "match/mode_manager.h"
#include "platform/automation/driver.h"
#include "platform/core/engine.h"
#include "platform/core/memory.h"
#include "player/player_movement.h"

namespace {

using Clock = std::chrono::steady_clock;

using tov::bench::Ms;

// A session on `map`, Hard Hide, with the allocator the game's main configures.
bool Open(tov::bench::GameSession& session, tov::Maps map) {
  tov::Memory::ConfigureAllocator();
  if (!session.Open("tov-bench-match")) return false;
  tov::GameManager::selectedMap = map;
  tov::ModeManager::gameMode = tov::GameMode::Hide;
  tov::ModeManager::difficultyLevel = tov::DifficultyLevel::Hard;
  return true;
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

tov::Maps MapOf(const benchmark::State& state) {
  return state.range(0) == 0 ? tov::Maps::Mall : tov::Maps::Home;
}

void BM_HardMatch(benchmark::State& state) {
  tov::bench::GameSession session;
  if (!Open(session, MapOf(state))) {
    state.SkipWithError("no store");
    return;
  }
  std::vector<double> frames;
  std::size_t enemies = 0, cones = 0;
  int ends[3] = {0, 0, 0};  // by MatchEnd
  for (auto _ : state) {
    tov::SceneManager::LoadScene("Gameplay");
    tov::app::AutopilotSettings settings;
    settings.matches = 1;
    settings.maps = {MapOf(state)};
    settings.difficulty = tov::DifficultyLevel::Hard;
    tov::app::Autopilot pilot(settings);
    double total = 0.0;
    while (pilot.Tick()) {
      const auto start = Clock::now();
      tov::World::Get().Step(tov::Driver::kFrameStep);
      const double ms = Ms(Clock::now() - start);
      // Frames of the match itself: after "Let's Go", before the end panel.
      if (pilot.Records().empty() && tov::Time::timeScale > 0 &&
          !tov::PlayerMovement::isGameEnded) {
        frames.push_back(ms);
        total += ms;
        enemies = std::max(enemies, tov::FindObjectsOfType<tov::Enemy>().size());
        cones = std::max(cones, tov::FindObjectsOfType<tov::EnemyFieldOfView>().size());
      }
    }
    if (!pilot.Problems().empty() || pilot.Records().size() != 1) {
      state.SkipWithError("the match did not end by the rules");
      return;
    }
    if (enemies == 0 || cones < enemies) {
      state.SkipWithError("the match ran without every enemy and its cone");
      return;
    }
    ++ends[static_cast<int>(pilot.Records().front().end)];
    state.SetIterationTime(total / 1000.0);
  }
  state.counters["median_ms"] = Quantile(frames, 0.5);
  state.counters["p99_ms"] = Quantile(frames, 0.99);
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["enemies"] = static_cast<double>(enemies);
  state.counters["cones"] = static_cast<double>(cones);
  state.counters["wins"] = ends[static_cast<int>(tov::app::MatchEnd::Win)];
  state.counters["captures"] = ends[static_cast<int>(tov::app::MatchEnd::Capture)];
  state.counters["time_outs"] = ends[static_cast<int>(tov::app::MatchEnd::TimeOut)];
  state.counters["peak_rss_mb"] = tov::Memory::PeakResidentMb();
}
BENCHMARK(BM_HardMatch)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("home_map")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_GameplayToFirstFrame(benchmark::State& state) {
  tov::bench::GameSession session;
  if (!Open(session, MapOf(state))) {
    state.SkipWithError("no store");
    return;
  }
  double cold = -1.0;
  for (auto _ : state) {
    const auto start = Clock::now();
    tov::SceneManager::LoadScene("Gameplay");
    tov::World::Get().Step(tov::Driver::kFrameStep);
    const double ms = Ms(Clock::now() - start);
    state.SetIterationTime(ms / 1000.0);
    if (cold < 0) cold = ms;
  }
  state.counters["cold_ms"] = cold;
  state.counters["peak_rss_mb"] = tov::Memory::PeakResidentMb();
}
BENCHMARK(BM_GameplayToFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("home_map")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
