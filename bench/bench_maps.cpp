// Navmesh build time of every map in assets/levels, plus parse and the whole level
// preparation (parse, meshes, navmesh: what a background scene load does).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "content/level/level_builder.h"
#include "content/level/map_parser.h"

namespace {

void NavMeshBuild(benchmark::State& state, const tov::level::MapData& map) {
  const tov::NavMeshBuildInput input = tov::level::BuildNavInput(map);
  for (auto _ : state) {
    auto mesh = tov::NavMesh::Build(input);
    if (!mesh) state.SkipWithError("navmesh build failed");
    benchmark::DoNotOptimize(mesh);
  }
}

void Parse(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    auto parsed = tov::level::LoadMapFile(path);
    benchmark::DoNotOptimize(parsed);
  }
}

void Prepare(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    auto prepared = tov::level::PrepareLevelFile(path);
    if (!prepared.level) state.SkipWithError("prepare failed");
    benchmark::DoNotOptimize(prepared);
  }
}

// One set of benchmarks per map file, registered before the benchmark main runs.
const bool registered = [] {
  namespace fs = std::filesystem;
  const fs::path dir = tov::level::LevelsDir();
  if (!fs::is_directory(dir)) return false;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    const std::string path = entry.path().string();
    const std::string name = entry.path().stem().string();
    auto parsed = tov::level::LoadMapFile(path);
    if (!parsed.ok()) continue;  // the validator reports it
    benchmark::RegisterBenchmark(("BM_NavMeshBuild/" + name).c_str(), [map = *parsed.map](
                                                                          benchmark::State& s) {
      NavMeshBuild(s, map);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_MapParse/" + name).c_str(), [path](benchmark::State& s) {
      Parse(s, path);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_LevelPrepare/" + name).c_str(), [path](benchmark::State& s) {
      Prepare(s, path);
    })->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
