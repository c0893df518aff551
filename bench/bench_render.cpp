// Sight cones: every enemy rebuilds a flat fan mesh each frame and the renderer draws it.
// Measured per frame for 8 cones of ~50 segments: the CPU rebuild alone (what a headless
// run pays), then rebuild + upload + draw on a real GL context (Mesa llvmpipe, offscreen).
#include <GLES3/gl3.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/geometry/mesh.h"
#include "platform/geometry/primitives.h"
#include "platform/render/renderer3d.h"
#include "platform/render/view_math.h"
#include "platform/render/window.h"

namespace {

constexpr int kCones = 8;

// One cone frame: the vertex and index lists the vision builds, then the mesh calls it makes.
struct ConeBuilder {
  std::vector<glm::vec3> vertices;
  std::vector<int> triangles;

  void Rebuild(tov::Mesh& mesh, int segments, float phase) {
    vertices.assign(1, glm::vec3(0.0f));
    triangles.clear();
    for (int i = 0; i <= segments; ++i) {
      const float yaw =
          glm::radians(-45.0f + 90.0f * static_cast<float>(i) / static_cast<float>(segments));
      // Rays clipped by walls: the radius changes along the fan and over time.
      const float radius = 6.0f + 2.0f * std::sin(yaw * 3.0f + phase);
      vertices.push_back({radius * std::sin(yaw), 0.0f, radius * std::cos(yaw)});
      if (i > 0) triangles.insert(triangles.end(), {0, i, i + 1});
    }
    mesh.Clear();
    mesh.SetVertices(vertices);
    mesh.SetTriangles(triangles);
    mesh.RecalculateNormals();
  }
};

// 48..52 segments: edges found by bisection add a few points from frame to frame.
int Segments(int cone, int frame) { return 48 + (cone + frame) % 5; }

void BM_ConeRebuild(benchmark::State& state) {
  std::vector<tov::Mesh> meshes(kCones);
  ConeBuilder builder;
  int frame = 0;
  for (auto _ : state) {
    for (int c = 0; c < kCones; ++c)
      builder.Rebuild(meshes[c], Segments(c, frame), 0.05f * static_cast<float>(frame));
    benchmark::DoNotOptimize(meshes.back().Normals().data());
    ++frame;
  }
  state.counters["cones"] = kCones;
}
BENCHMARK(BM_ConeRebuild)->Unit(benchmark::kMicrosecond);

struct GlScene {
  std::unique_ptr<tov::Window> window;
  std::unique_ptr<tov::Renderer3D> renderer;
  std::string error;
};

GlScene& Gl() {
  static GlScene scene = [] {
    GlScene s;
    tov::Debug::SetEcho(false);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    tov::WindowOptions options;
    options.width = 640;
    options.height = 360;
    options.hidden = true;
    options.vsync = false;
    s.window = tov::Window::Create(options, &s.error);
    if (s.window) s.renderer = tov::Renderer3D::Create(&s.error);
    return s;
  }();
  return scene;
}

// The whole frame cost of the cones: rebuild, upload, sort and draw them blended over a
// floor, waiting for the rasteriser to finish. Arg 0 draws the floor alone (the baseline).
void BM_ConeRebuildAndDrawGl(benchmark::State& state) {
  GlScene& gl = Gl();
  if (!gl.renderer) {
    state.SkipWithError(("no GL window: " + gl.error).c_str());
    return;
  }
  const int cones = static_cast<int>(state.range(0));
  std::vector<tov::Mesh> meshes(kCones);
  ConeBuilder builder;
  const tov::Mesh floor = tov::primitives::Plane({40, 40});
  tov::Material ground;
  ground.color = {0.55f, 0.8f, 0.5f, 1};
  tov::Material cone;
  cone.color = {0.9f, 0.2f, 0.2f, 0.45f};
  cone.unlit = true;
  cone.renderQueue = 3000;
  const glm::ivec2 size = gl.window->DrawableSize();
  const tov::CameraData camera = tov::MakeCamera(
      {14, 20, 14}, {0, 0, 0}, 60, static_cast<float>(size.x) / static_cast<float>(size.y));
  int frame = 0;
  for (auto _ : state) {
    gl.renderer->BeginFrame(size, {0.47f, 0.75f, 0.98f}, {0.86f, 0.94f, 1.0f});
    gl.renderer->Draw({&floor, glm::mat4(1), &ground});
    for (int c = 0; c < cones; ++c) {
      builder.Rebuild(meshes[c], Segments(c, frame), 0.05f * static_cast<float>(frame));
      const float x = -12.0f + 24.0f * static_cast<float>(c) / (kCones - 1);
      const glm::mat4 model = glm::rotate(glm::translate(glm::mat4(1), {x, 0.02f, -4.0f}),
                                          static_cast<float>(c), glm::vec3(0, 1, 0));
      gl.renderer->Draw({&meshes[c], model, &cone});
    }
    gl.renderer->EndFrame(camera, {}, {});
    glFinish();
    ++frame;
  }
  const tov::Renderer3DStats& stats = gl.renderer->LastFrameStats();
  state.counters["uploads"] = stats.meshUploads;
  state.counters["allocations"] = stats.bufferAllocations;
}
BENCHMARK(BM_ConeRebuildAndDrawGl)
    ->Arg(0)
    ->Arg(kCones)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
