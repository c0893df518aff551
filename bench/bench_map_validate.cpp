// The map validator on the largest maps a file may hold: a generated map at every count
// bound (walls, props, solid decor, points), and parses of files at the size bound made of
// many small objects and of duplicate fields. Each must stay well under a second.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "content/level/map_parser.h"
#include "content/level/map_validator.h"

namespace {

using nlohmann::json;
using namespace tov::level;

json V2(double x, double z) { return json::array({x, z}); }
json V3(double x, double y, double z) { return json::array({x, y, z}); }

// A town of square rooms filling the map's bounds, each with a doorway in its south and west
// walls, four props, four pillars, four coins and a diamond; `routeLength` waypoints around
// each of the first enemy rooms.
std::string LargestMap(int routeLength) {
  const int rooms = 32;  // a side: 4 walls a room reaches the wall bound
  const double size = kMaxMapSide / rooms;
  const double lo = -kMaxMapSide / 2;
  json map;
  map["name"] = "Mall";
  map["bounds"] = {{"min", V2(lo, lo)}, {"max", V2(-lo, -lo)}};
  map["floors"] = json::array();
  const int floorSide = 16;
  const double floorSize = kMaxMapSide / floorSide;
  for (int z = 0; z < floorSide; ++z)
    for (int x = 0; x < floorSide; ++x)
      map["floors"].push_back({{"min", V2(lo + x * floorSize, lo + z * floorSize)},
                               {"max", V2(lo + (x + 1) * floorSize, lo + (z + 1) * floorSize)},
                               {"pattern", "checker"},
                               {"cell", 2}});
  json walls = json::array(), props = json::array(), decor = json::array();
  json coins = json::array(), diamonds = json::array(), enemies = json::array();
  const char* kinds[] = {"crate", "chair", "barrel", "plant_pot", "trash_bin",
                         "lamp",  "table", "bench",  "shop_shelf"};
  const double door = 2.6;
  for (int rz = 0; rz < rooms; ++rz) {
    for (int rx = 0; rx < rooms; ++rx) {
      const double x0 = lo + rx * size, z0 = lo + rz * size, mid = size / 2;
      // South and west walls, each two segments either side of a doorway.
      walls.push_back({{"from", V2(x0, z0)}, {"to", V2(x0 + mid - door / 2, z0)}});
      walls.push_back({{"from", V2(x0 + mid + door / 2, z0)}, {"to", V2(x0 + size, z0)}});
      walls.push_back({{"from", V2(x0, z0)}, {"to", V2(x0, z0 + mid - door / 2)}});
      walls.push_back({{"from", V2(x0, z0 + mid + door / 2)}, {"to", V2(x0, z0 + size)}});
      const int room = rz * rooms + rx;
      for (int k = 0; k < 4; ++k) {
        const double cx = x0 + (k % 2 ? size - 1.2 : 1.2), cz = z0 + (k / 2 ? size - 1.2 : 1.2);
        props.push_back({{"kind", kinds[(room + k) % 9]}, {"position", V3(cx, 0, cz)}});
        decor.push_back({{"kind", "pillar"},
                         {"position", V3(cx + (k % 2 ? -0.9 : 0.9), 0, cz)},
                         {"size", V3(0.2, 2.5, 0.2)},
                         {"collider", true}});
        coins.push_back(V3(x0 + mid + (k % 2 ? 0.8 : -0.8), 0, z0 + mid + (k / 2 ? 0.8 : -0.8)));
      }
      diamonds.push_back(V3(x0 + mid, 0, z0 + mid));
      if (static_cast<int>(enemies.size()) < static_cast<int>(kMaxEnemyPoints) && rz % 4 == 2 &&
          rx % 2 == 1) {
        json route = json::array();
        for (int w = 0; w < routeLength; ++w) {
          const double a = 6.283185307 * w / routeLength;
          route.push_back(V3(x0 + mid + 1.4 * std::cos(a), 0, z0 + mid + 1.4 * std::sin(a)));
        }
        enemies.push_back({{"route", route}});
      }
    }
  }
  map["walls"] = walls;
  map["props"] = props;
  map["decor"] = decor;
  map["enemyPoints"] = enemies;
  map["coinPoints"] = coins;
  map["diamondPoints"] = diamonds;
  map["playerStart"] = {{"position", V3(lo + size / 2 - 1.6, 0, lo + size / 2)}};
  return map.dump();
}

void BM_ValidateLargestMap(benchmark::State& state) {
  const std::string text = LargestMap(static_cast<int>(state.range(0)));
  std::size_t problems = 0;
  for (auto _ : state) {
    const std::vector<std::string> out = ValidateMapText(text);
    problems = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["problems"] = static_cast<double>(problems);
}
BENCHMARK(BM_ValidateLargestMap)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

// A file at the size bound that is one long list of small objects (each `{"a": 1}`), or of
// objects giving the same field twice: parsing must stay linear in both.
std::string ObjectList(bool duplicates) {
  const std::string item = duplicates ? "{\"a\":1,\"a\":2}," : "{\"a\":1},";
  std::string text = "{\"props\": [";
  while (text.size() + item.size() + 2 < kMaxMapFileBytes) text += item;
  text.back() = ']';
  text += "}";
  return text;
}

void BM_ParseObjectList(benchmark::State& state) {
  const std::string text = ObjectList(state.range(0) != 0);
  for (auto _ : state) {
    MapParseResult parsed = ParseMap(text);
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseObjectList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
