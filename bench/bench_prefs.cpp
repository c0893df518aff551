// Preference-store costs: the game saves at once after coin and diamond changes, so one
// changed key among a full store is the case that matters.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/core/log.h"
#include "platform/prefs/prefs.h"

namespace {

constexpr int kKeys = 60;  // about as many keys as a well-played install holds

// A fresh folder holding a store with kKeys saved keys; removed with the object.
class FilledStore {
 public:
  FilledStore() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tov-bench-prefs-XXXXXX").string();
    if (mkdtemp(pattern.data())) dir_ = pattern;
    tov::Debug::SetEcho(false);
    ok_ = !dir_.empty() && tov::Prefs::Open(path());
    for (int i = 0; i < kKeys; ++i) {
      if (i % 3 == 0)
        tov::Prefs::SetString("Key_" + std::to_string(i), "value number " + std::to_string(i));
      else
        tov::Prefs::SetInt("Key_" + std::to_string(i), i);
    }
    ok_ = ok_ && tov::Prefs::Save();
  }
  ~FilledStore() {
    tov::Prefs::Close();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  FilledStore(const FilledStore&) = delete;
  FilledStore& operator=(const FilledStore&) = delete;

  bool ok() const { return ok_; }
  std::string path() const { return dir_ + "/prefs.db"; }

 private:
  std::string dir_;
  bool ok_ = false;
};

void BM_PrefsSaveOneKey(benchmark::State& state) {
  FilledStore store;
  if (!store.ok()) {
    state.SkipWithError("could not create the store");
    return;
  }
  int coins = 0;
  for (auto _ : state) {
    tov::Prefs::SetInt("Key_1", ++coins);
    if (!tov::Prefs::Save()) {
      state.SkipWithError("save failed");
      break;
    }
  }
}
BENCHMARK(BM_PrefsSaveOneKey)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

void BM_PrefsOpenFilled(benchmark::State& state) {
  FilledStore store;
  if (!store.ok()) {
    state.SkipWithError("could not create the store");
    return;
  }
  const std::string path = store.path();
  for (auto _ : state) {
    tov::Prefs::Close();
    benchmark::DoNotOptimize(tov::Prefs::Open(path));
  }
}
BENCHMARK(BM_PrefsOpenFilled)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_PrefsGetInt(benchmark::State& state) {
  FilledStore store;
  int sum = 0;
  for (auto _ : state) {
    sum += tov::Prefs::GetInt("Key_31", 0);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PrefsGetInt);

}  // namespace
