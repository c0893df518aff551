#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/core/engine.h"
#include "platform/tween/tween.h"

using namespace tov;

namespace {

std::vector<GameObject*> Setup(int n, bool tweens) {
  Debug::SetEcho(false);
  World::Reset();
  std::vector<GameObject*> objects;
  for (int i = 0; i < n; ++i) {
    GameObject* go = CreateGameObject("o");
    objects.push_back(go);
    if (tweens)
      Tween::ScaleTo(go, glm::vec3(2), 1.0f).setEase(Ease::OutElastic).setLoop(LoopType::PingPong);
  }
  return objects;
}

// A frame with n looping tweens on n objects; the baseline is the same frame without them.
void BM_FrameWithTweens(benchmark::State& state) {
  Setup(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) World::Get().Step(1.0 / 60.0);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithTweens)->ArgsProduct({{100, 1000, 10000}, {0, 1}});

// Count on one object among n tweened ones (the wallet asks this every count-up step).
void BM_Count(benchmark::State& state) {
  auto objects = Setup(static_cast<int>(state.range(0)), true);
  for (auto _ : state) benchmark::DoNotOptimize(Tween::Count(objects[objects.size() / 2]));
}
BENCHMARK(BM_Count)->Arg(100)->Arg(1000);

// Start and cancel one tween with a chained setup, among 1000 running.
void BM_StartAndCancel(benchmark::State& state) {
  auto objects = Setup(1000, true);
  GameObject* go = CreateGameObject("x");
  std::int64_t n = 0;
  for (auto _ : state) {
    TweenHandle h = Tween::MoveBy(go, {0, 1, 0}, 0.5f).setEase(Ease::Linear).setOnComplete([] {});
    Tween::Cancel(h);
    // Cancelled tweens are swept by the next frame, as in the game; without frames the list
    // would grow for the whole run.
    if (++n % 4096 == 0) {
      state.PauseTiming();
      World::Get().Step(1.0 / 60.0);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_StartAndCancel);

}  // namespace
