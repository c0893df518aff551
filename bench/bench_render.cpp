// Sight cones: every enemy rebuilds a flat fan mesh each frame and the renderer draws it.
// Measured per frame for 8 cones of ~50 segments: the CPU rebuild alone (what a headless
// run pays), then rebuild + upload + draw on a real GL context (Mesa llvmpipe, offscreen).
// Then whole engine frames of a match-sized scene, with the C++ heap allocations each frame
// makes (counted by the operator new below).
#include <GLES3/gl3.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/geometry/mesh.h"
#include "platform/geometry/primitives.h"
#include "platform/render/components.h"
#include "platform/render/renderer2d.h"
#include "platform/render/renderer3d.h"
#include "platform/render/view_math.h"
#include "platform/render/window.h"

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

// Every C++ allocation in the process is counted; the frame benchmarks report their share.
// g++ sees the malloc/free pair below through inlining as new paired with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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
  std::unique_ptr<tov::Renderer2D> renderer2D;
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
    if (s.renderer) s.renderer2D = tov::Renderer2D::Create(&s.error);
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

// Stands for the game's own components: present on most objects, no per-frame work.
struct Idle : tov::Behaviour {};

// A match-sized scene: 400 drawn props and walls, 1600 other components, a camera, a light
// and 8 animated characters with nothing to play (so only finding them is measured).
void BuildMatchScene() {
  tov::World::Reset();
  auto box = std::make_shared<tov::Mesh>(tov::primitives::Box());
  auto material = std::make_shared<tov::Material>();
  for (int i = 0; i < 400; ++i) {
    tov::GameObject* prop = tov::CreateGameObject("Prop");
    prop->transform()->position({static_cast<float>(i % 20) * 2.0f - 20.0f, 0.5f,
                                 static_cast<float>(i / 20) * 2.0f - 20.0f});
    prop->AddComponent<tov::MeshFilter>()->mesh = box;
    prop->AddComponent<tov::MeshRenderer>()->sharedMaterial = material;
    for (int k = 0; k < 4; ++k) prop->AddComponent<Idle>();
  }
  for (int i = 0; i < 8; ++i) tov::CreateGameObject("Character")->AddComponent<tov::Animator>();
  tov::GameObject* camera = tov::CreateGameObject("Main Camera");
  camera->tag = "MainCamera";
  camera->AddComponent<tov::Camera>();
  camera->transform()->position({0, 25, -30});
  camera->transform()->LookAt({0, 0, 0}, {0, 1, 0});
  tov::CreateGameObject("Directional Light")->AddComponent<tov::Light>();
}

// Engine frames of the match scene. Arg 0: headless (no window, nothing drawn); arg 1: drawn
// on GL. "allocs/frame" counts the C++ heap allocations of a frame after a warm-up.
void BM_SceneFrame(benchmark::State& state) {
  const bool drawn = state.range(0) != 0;
  if (drawn) {
    GlScene& gl = Gl();
    if (!gl.renderer2D) {
      state.SkipWithError(("no GL window: " + gl.error).c_str());
      return;
    }
    tov::Graphics::Attach(gl.window.get(), gl.renderer.get(), gl.renderer2D.get());
  }
  BuildMatchScene();
  // Warm-up, past the frames after which the renderer merges what stays still.
  for (int i = 0; i < 40; ++i) tov::World::Get().Step(1.0 / 60.0);
  const std::uint64_t before = allocations.load(std::memory_order_relaxed);
  for (auto _ : state) {
    tov::World::Get().Step(1.0 / 60.0);
    if (drawn) glFinish();
  }
  const std::uint64_t made = allocations.load(std::memory_order_relaxed) - before;
  state.counters["allocs/frame"] =
      static_cast<double>(made) / static_cast<double>(state.iterations());
  tov::World::Reset();
  if (drawn) tov::Graphics::Detach();
}
BENCHMARK(BM_SceneFrame)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
