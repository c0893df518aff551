// The floor under a windowed frame: a 1280x720 window with the game's renderers and nothing
// in the scene, each frame cleared, sky drawn and presented. Run it where the game runs
// (under Xvfb: xvfb-run -a -s '-screen 0 1280x720x24' build/release/bench/bench_window) to
// compare with bench/window_frame.sh: "peak_rss_mb" is what the GL driver and a bare
// window take, which the game's own resident memory is measured against.
#include <sys/resource.h>

#include <GLES3/gl3.h>

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/core/log.h"
#include "platform/render/renderer2d.h"
#include "platform/render/renderer3d.h"
#include "platform/render/window.h"

namespace {

double PeakResidentMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_BareWindowFrame(benchmark::State& state) {
  tov::Debug::SetEcho(false);
  tov::WindowOptions options;
  options.vsync = false;
  std::string error;
  auto window = tov::Window::Create(options, &error);
  auto r3d = window ? tov::Renderer3D::Create(&error) : nullptr;
  auto r2d = r3d ? tov::Renderer2D::Create(&error) : nullptr;
  if (!r2d) {
    state.SkipWithError(("no GL window: " + error).c_str());
    return;
  }
  const glm::ivec2 size = window->DrawableSize();
  for (auto _ : state) {
    r3d->BeginFrame(size, {0.47f, 0.75f, 0.98f}, {0.86f, 0.94f, 1.0f});
    r3d->EndFrame({}, {}, {});
    r2d->Begin(size);
    r2d->End();
    window->Swap();
  }
  glFinish();
  state.counters["width"] = size.x;
  state.counters["height"] = size.y;
  state.counters["peak_rss_mb"] = PeakResidentMb();
}
BENCHMARK(BM_BareWindowFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
