// The wallet's count-up: a 999-coin payment runs 199 frames, each writing the balance and
// the owed rest and saving the store. Each frame of it must stay within 2 ms, saves
// included. Reported per frame: the median and the worst, in milliseconds.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "content/templates/wallet.h"
#include "economy/currency_manager.h"
#include "platform/core/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/theme.h"

namespace {

constexpr int kPayment = 999;
constexpr int kFrames = 199 + 2;  // the steps, and the frame that ends the flip

void BM_WalletCountUp999(benchmark::State& state) {
  std::string dir = (std::filesystem::temp_directory_path() / "tov-bench-wallet-XXXXXX").string();
  if (!mkdtemp(dir.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  tov::Debug::SetEcho(false);
  tov::World::Reset();
  if (!tov::Prefs::Open(dir + "/prefs.db")) {
    state.SkipWithError("could not open the store");
    return;
  }
  // A store about as full as a well-played install's.
  for (int i = 0; i < 60; ++i) tov::Prefs::SetInt("Key_" + std::to_string(i), i);
  tov::Prefs::Save();
  tov::GameObject* canvas = tov::ui::theme::MakeCanvas("Canvas");
  tov::CurrencyManager* wallet = tov::templates::CreateWallet(
      canvas->transform(), tov::ui::theme::Place::At({1, 0}, {-40, 40}, {320, 154}));
  tov::World::Get().Step(1.0 / 60.0);

  std::vector<double> frameMs;
  frameMs.reserve(static_cast<std::size_t>(state.max_iterations) * kFrames);
  for (auto _ : state) {
    wallet->AddCoins(kPayment);
    for (int frame = 0; frame < kFrames; ++frame) {
      const auto start = std::chrono::steady_clock::now();
      tov::World::Get().Step(1.0 / 60.0);
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      frameMs.push_back(took.count());
    }
    tov::Debug::ClearBuffer();  // the count-up's log lines, kept out of the next run
  }
  if (tov::Prefs::GetInt("Tovrane_Coins_Unpaid", 0) != 0) state.SkipWithError("left unpaid");
  std::sort(frameMs.begin(), frameMs.end());
  if (!frameMs.empty()) {
    state.counters["median_frame_ms"] = frameMs[frameMs.size() / 2];
    state.counters["p99_frame_ms"] = frameMs[frameMs.size() * 99 / 100];
    state.counters["worst_frame_ms"] = frameMs.back();
  }
  state.counters["frames"] = static_cast<double>(frameMs.size());
  tov::World::Reset();
  tov::Prefs::Close();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_WalletCountUp999)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
