// Engine overhead: the cost of one frame when the world holds many components that do
// nothing, and when they all run a small Update.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"

namespace {

struct Idle : tov::Behaviour {};

struct Busy : tov::Behaviour {
  float angle = 0;
  void Update() override { angle += tov::Time::deltaTime; }
};

template <class T>
void Frame(benchmark::State& state) {
  tov::Debug::SetEcho(false);
  tov::World::Reset();
  const auto count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) tov::CreateGameObject("object")->AddComponent<T>();
  tov::World::Get().Step(1.0 / 60.0);  // Start runs outside the measurement
  for (auto _ : state) tov::World::Get().Step(1.0 / 60.0);
  state.SetItemsProcessed(state.iterations() * count);
  tov::World::Reset();
}

void BM_FrameIdleComponents(benchmark::State& state) { Frame<Idle>(state); }
void BM_FrameBusyComponents(benchmark::State& state) { Frame<Busy>(state); }

void BM_RoutinesNextFrame(benchmark::State& state) {
  struct Looper : tov::Behaviour {
    tov::Routine Loop() {
      for (;;) co_await tov::NextFrame{};
    }
    void Start() override { StartCoroutine(Loop()); }
  };
  Frame<Looper>(state);
}

}  // namespace

BENCHMARK(BM_FrameIdleComponents)->Arg(1000)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameBusyComponents)->Arg(1000)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_RoutinesNextFrame)->Arg(1000)->Repetitions(10)->ReportAggregatesOnly(true);
