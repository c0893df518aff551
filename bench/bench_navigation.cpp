// Navigation costs: the navmesh build runs once per map on the loading thread; the crowd
// update runs every frame for all guards; SetDestination runs every frame while a guard
// chases.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/core/engine.h"
#include "platform/navigation/nav_crowd.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation.h"

namespace {

using tov::NavBox;
using tov::NavMeshBuildInput;
using tov::NavTriangleMesh;

void Wall(std::vector<NavBox>* boxes, glm::vec2 a, glm::vec2 b, float height = 3.0f,
          float thickness = 0.3f) {
  const glm::vec2 mid = (a + b) * 0.5f;
  const glm::vec2 d = b - a;
  const float yaw = glm::degrees(std::atan2(d.x, d.y));  // local +z along the wall
  boxes->push_back({{mid.x, height * 0.5f, mid.y},
                    {thickness * 0.5f, height * 0.5f, glm::length(d) * 0.5f},
                    yaw});
}

void Prop(std::vector<NavBox>* boxes, glm::vec2 at, glm::vec2 half, float height,
          float yaw = 0.0f) {
  boxes->push_back({{at.x, height * 0.5f, at.y}, {half.x, height * 0.5f, half.y}, yaw});
}

// 60x60 m: outer walls, two rows of shops with open fronts along a central hall, kiosks,
// benches and planters down the hall. About 150 boxes.
NavMeshBuildInput Mall() {
  NavMeshBuildInput in;
  in.floors.push_back(NavTriangleMesh::Quad({0, 0, 0}, 30, 30));
  std::vector<NavBox>& b = in.obstacleBoxes;
  Wall(&b, {-30, -30}, {30, -30});
  Wall(&b, {-30, 30}, {30, 30});
  Wall(&b, {-30, -30}, {-30, 30});
  Wall(&b, {30, -30}, {30, 30});
  for (int row = 0; row < 2; ++row) {
    const float back = row == 0 ? -30.0f : 30.0f;
    const float front = row == 0 ? -18.0f : 18.0f;
    for (int i = 0; i < 8; ++i) {
      const float x0 = -30.0f + 7.5f * i;
      const float x1 = x0 + 7.5f;
      Wall(&b, {x1, back}, {x1, front});          // side wall between shops
      Wall(&b, {x0, front}, {x0 + 2.5f, front});  // shop front, 2.5 m door
      Wall(&b, {x0 + 5.0f, front}, {x1, front});
      Prop(&b, {x0 + 3.7f, (back + front) * 0.5f}, {1.5f, 0.6f}, 1.1f);  // counter
      Prop(&b, {x0 + 1.5f, back * 0.9f}, {0.8f, 0.4f}, 2.0f, 15.0f);     // shelf
      Prop(&b, {x0 + 5.5f, back * 0.8f}, {0.5f, 0.5f}, 1.0f);            // crate
    }
  }
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> jitter(-1.0f, 1.0f);
  for (int i = 0; i < 14; ++i) {
    const float x = -26.0f + 4.0f * i;
    Prop(&b, {x, -9.0f + jitter(rng)}, {0.9f, 0.9f}, 1.4f, 45.0f * jitter(rng));  // kiosk
    Prop(&b, {x + 1.5f, 0.0f}, {1.0f, 0.3f}, 0.5f);                               // bench
    Prop(&b, {x, 9.0f + jitter(rng)}, {0.6f, 0.6f}, 0.8f);                        // planter
    Prop(&b, {x + 2.0f, 4.0f * jitter(rng)}, {0.25f, 0.25f}, 3.0f);               // pillar
  }
  return in;
}

// 50x50 m: a house of rooms with doorways on a grid of 10 m cells, furniture in each room.
NavMeshBuildInput House() {
  NavMeshBuildInput in;
  in.floors.push_back(NavTriangleMesh::Quad({0, 0, 0}, 25, 25));
  std::vector<NavBox>& b = in.obstacleBoxes;
  for (int i = 0; i <= 5; ++i) {
    const float c = -25.0f + 10.0f * i;
    for (int j = 0; j < 5; ++j) {
      const float s = -25.0f + 10.0f * j;
      const bool outer = i == 0 || i == 5;
      if (outer) {
        Wall(&b, {c, s}, {c, s + 10});
        Wall(&b, {s, c}, {s + 10, c});
      } else {
        // 1.6 m doorway in every inner wall.
        Wall(&b, {c, s}, {c, s + 4.2f});
        Wall(&b, {c, s + 5.8f}, {c, s + 10});
        Wall(&b, {s, c}, {s + 4.2f, c});
        Wall(&b, {s + 5.8f, c}, {s + 10, c});
      }
    }
  }
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      const glm::vec2 o(-20.0f + 10.0f * i, -20.0f + 10.0f * j);
      Prop(&b, o + glm::vec2(-2.5f, 2.5f), {1.0f, 0.5f}, 0.9f, 10.0f * (i - j));  // table
      Prop(&b, o + glm::vec2(2.8f, -2.8f), {0.9f, 0.4f}, 2.0f);                   // wardrobe
      Prop(&b, o + glm::vec2(2.5f, 2.0f), {1.0f, 1.0f}, 0.5f);                    // bed
    }
  }
  return in;
}

void BM_Build(benchmark::State& state, NavMeshBuildInput (*makeMap)()) {
  tov::Debug::SetEcho(false);
  const NavMeshBuildInput in = makeMap();
  int polys = 0;
  for (auto _ : state) {
    auto mesh = tov::NavMesh::Build(in);
    if (!mesh) {
      state.SkipWithError("build failed");
      return;
    }
    polys = mesh->PolygonCount();
    benchmark::DoNotOptimize(mesh);
  }
  state.counters["boxes"] = static_cast<double>(in.obstacleBoxes.size());
  state.counters["polys"] = polys;
}
BENCHMARK_CAPTURE(BM_Build, Mall, Mall)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Build, House, House)->Unit(benchmark::kMillisecond);

// Guards walking between random reachable points of the mall, one 1/60 s frame per
// iteration. "per_agent" is the time of one frame divided by the number of agents.
void BM_CrowdPatrol(benchmark::State& state) {
  tov::Debug::SetEcho(false);
  static const std::unique_ptr<tov::NavMesh> mesh = tov::NavMesh::Build(Mall());
  if (!mesh) {
    state.SkipWithError("build failed");
    return;
  }
  const int agents = static_cast<int>(state.range(0));
  auto crowd = tov::NavCrowd::Create(*mesh, agents, 1.0f);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> coord(-28.0f, 28.0f);
  auto randomPoint = [&] {
    for (;;) {
      auto p = mesh->SamplePosition({coord(rng), 0.0f, coord(rng)}, 1.0f);
      if (p && mesh->IsReachable(*p, {0, 0, 0})) return *p;
    }
  };
  std::vector<tov::NavAgentHandle> handles;
  for (int i = 0; i < agents; ++i) {
    handles.push_back(crowd->AddAgent(randomPoint(), tov::NavAgentParams{}));
    crowd->SetDestination(handles.back(), randomPoint());
  }
  std::vector<glm::vec3> targets(64);
  for (glm::vec3& t : targets) t = randomPoint();
  std::size_t next = 0;
  for (int i = 0; i < 120; ++i) crowd->Update(1.0f / 60.0f);  // past the start
  for (auto _ : state) {
    crowd->Update(1.0f / 60.0f);
    state.PauseTiming();
    for (tov::NavAgentHandle h : handles) {
      if (crowd->HasArrived(h)) crowd->SetDestination(h, targets[next++ % targets.size()]);
    }
    state.ResumeTiming();
  }
  state.counters["per_agent"] = benchmark::Counter(
      static_cast<double>(agents),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CrowdPatrol)->Arg(6)->Arg(20)->Unit(benchmark::kMicrosecond);

// The same patrol through NavMeshAgent components in whole 1/60 s frames of the world:
// crowd step, objects placed and turned. Frames with no other component in them.
void BM_AgentPatrolFrame(benchmark::State& state) {
  tov::Debug::SetEcho(false);
  tov::World::Reset();
  std::shared_ptr<tov::NavMesh> mesh(tov::NavMesh::Build(Mall()));
  if (!mesh) {
    state.SkipWithError("build failed");
    return;
  }
  tov::Navigation::SetActiveMesh(mesh);
  const int count = static_cast<int>(state.range(0));
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> coord(-28.0f, 28.0f);
  auto randomPoint = [&] {
    for (;;) {
      auto p = mesh->SamplePosition({coord(rng), 0.0f, coord(rng)}, 1.0f);
      if (p && mesh->IsReachable(*p, {0, 0, 0})) return *p;
    }
  };
  std::vector<tov::NavMeshAgent*> agents;
  for (int i = 0; i < count; ++i) {
    tov::GameObject* go = tov::CreateGameObject("guard");
    go->transform()->position(randomPoint());
    agents.push_back(go->AddComponent<tov::NavMeshAgent>());
    agents.back()->SetDestination(randomPoint());
  }
  std::vector<glm::vec3> targets(64);
  for (glm::vec3& t : targets) t = randomPoint();
  std::size_t next = 0;
  tov::World& world = tov::World::Get();
  for (int i = 0; i < 120; ++i) world.Step(1.0 / 60.0);
  for (auto _ : state) {
    world.Step(1.0 / 60.0);
    state.PauseTiming();
    for (tov::NavMeshAgent* a : agents)
      if (a->hasArrived()) a->SetDestination(targets[next++ % targets.size()]);
    state.ResumeTiming();
  }
  state.counters["per_agent"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  tov::World::Reset();
}
BENCHMARK(BM_AgentPatrolFrame)->Arg(6)->Arg(20)->Unit(benchmark::kMicrosecond);

// One full path plan, as a chasing guard does every frame.
void BM_SetDestinationAcrossMall(benchmark::State& state) {
  tov::Debug::SetEcho(false);
  static const std::unique_ptr<tov::NavMesh> mesh = tov::NavMesh::Build(Mall());
  auto crowd = tov::NavCrowd::Create(*mesh, 4, 1.0f);
  const tov::NavAgentHandle h = crowd->AddAgent({-26, 0, -22}, tov::NavAgentParams{});
  const glm::vec3 ends[2] = {{26, 0, 22}, {-22, 0, 24}};
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(crowd->SetDestination(h, ends[i++ & 1]));
}
BENCHMARK(BM_SetDestinationAcrossMall)->Unit(benchmark::kMicrosecond);

}  // namespace
