// Map files that are hostile or simply too big: numbers beyond a double, deep nesting, lists
// and files past the bounds, and the geometric checks on maps with many solids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "content/level/level_builder.h"
#include "content/level/map_fixture.h"
#include "content/level/map_parser.h"
#include "content/level/map_validator.h"

namespace tov::level {
namespace {

using nlohmann::json;
using test::FixtureMap;
using test::Joined;
using test::Mentions;
using test::V2;
using test::V3;

// The fixture's text with the number 4242.5, set by `mark`, written as `number` instead.
std::string WithNumber(const std::function<void(json&)>& mark, const std::string& number) {
  json m = FixtureMap();
  mark(m);
  std::string text = m.dump();
  const std::size_t at = text.find("4242.5");
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) text.replace(at, 6, number);
  return text;
}

TEST(MapParser, NumberBeyondADoubleIsOneProblemNamingItsField) {
  const std::string huge(400, '9');
  struct Case {
    std::function<void(json&)> mark;
    std::string number;
    std::string expected;
  };
  const Case cases[] = {
      {[](json& m) { m["coinPoints"][3][0] = 4242.5; }, "1e400",
       "coinPoints[3][0]: number out of range (1e400)"},
      {[](json& m) { m["props"][2]["position"][1] = 4242.5; }, "-1e400",
       "props[2].position[1]: number out of range (-1e400)"},
      {[](json& m) { m["playerStart"]["yaw"] = 4242.5; }, huge,
       "playerStart.yaw: number out of range (" + huge + ")"},
      {[](json& m) { m["enemyPoints"][1]["route"][2][2] = 4242.5; }, "1E+999",
       "enemyPoints[1].route[2][2]: number out of range (1E+999)"},
      {[](json& m) { m["bounds"]["min"][0] = 4242.5; }, "-1.5e308999",
       "bounds.min[0]: number out of range (-1.5e308999)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const std::vector<std::string> problems = ValidateMapText(WithNumber(c.mark, c.number));
    ASSERT_EQ(problems.size(), 1u) << Joined(problems);
    EXPECT_EQ(problems[0], c.expected);
  }
  // Small enough for a double but not for a map: the reader's own range check.
  const std::vector<std::string> big =
      ValidateMapText(WithNumber([](json& m) { m["playerStart"]["yaw"] = 4242.5; }, "1e300"));
  EXPECT_TRUE(Mentions(big, "playerStart.yaw: number out of range")) << Joined(big);
}

TEST(MapValidator, NumberBeyondADoubleInAFileIsAProblemNotAnAbort) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "tovrane-map-limits-overflow.json";
  std::ofstream(file) << WithNumber([](json& m) { m["diamondPoints"][0][2] = 4242.5; }, "1e400");
  const std::vector<std::string> problems = ValidateMap(file.string());
  // The game's own load of the level reads the file the same way.
  const PrepareResult prepared = PrepareLevelFile(file.string());
  std::filesystem::remove(file);
  ASSERT_EQ(problems.size(), 1u) << Joined(problems);
  EXPECT_EQ(problems[0], "diamondPoints[0][2]: number out of range (1e400)");
  EXPECT_EQ(prepared.level, nullptr);
  EXPECT_EQ(prepared.errors, problems);
}

TEST(MapParser, NestingPastTheBoundIsOneProblemWithItsPath) {
  json m = FixtureMap();
  m["walls"][2]["from"] = "NEST";
  std::string text = m.dump();
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  text.replace(text.find("\"NEST\""), 6, deep);
  const MapParseResult r = ParseMap(text);
  ASSERT_EQ(r.errors.size(), 1u) << Joined(r.errors);
  // walls, [2], from and 13 brackets make the 16 levels a map may have.
  std::string path = "walls[2].from";
  for (int i = 0; i < kMaxMapNesting - 3; ++i) path += "[0]";
  EXPECT_EQ(r.errors[0], path + ": nested deeper than 16 levels");

  // At the bound the file parses, and only the wrong shape is reported.
  m["walls"][2]["from"] = "NEST";
  text = m.dump();
  const int fits = kMaxMapNesting - 3;
  text.replace(text.find("\"NEST\""), 6, std::string(fits, '[') + std::string(fits, ']'));
  const MapParseResult atBound = ParseMap(text);
  EXPECT_TRUE(Mentions(atBound.errors, "walls[2].from: expected [x, z]")) << Joined(atBound.errors);
  EXPECT_FALSE(Mentions(atBound.errors, "nested deeper")) << Joined(atBound.errors);
}

TEST(MapParser, DuplicateFieldsAreNamedAtAnyDepth) {
  // Many duplicates in one long list, each with its own path, and one deeper down.
  std::string text = FixtureMap().dump();
  const std::string needle = "\"coinPoints\":[";
  std::string list = "\"extra\":[";
  for (int i = 0; i < 3000; ++i) list += "{\"a\":1,\"a\":2},";
  list.back() = ']';
  text.insert(text.find(needle), list + ",");
  text.replace(text.find("\"name\":\"Hall\""), 13, "\"name\":\"Hall\",\"name\":\"Hall\"");
  const MapParseResult many = ParseMap(text);
  EXPECT_TRUE(Mentions(many.errors, "extra[0].a: duplicate field"));
  EXPECT_TRUE(Mentions(many.errors, "extra[2999].a: duplicate field"));
  EXPECT_TRUE(Mentions(many.errors, "floors[0].name: duplicate field"));
  EXPECT_TRUE(Mentions(many.errors, "extra: unknown field"));
  EXPECT_EQ(std::count_if(many.errors.begin(), many.errors.end(),
                          [](const std::string& e) { return e.find("duplicate") != e.npos; }),
            3001);
}

// Appends copies of the list's first entry until it holds `n` entries.
void Grow(json& list, std::size_t n) {
  const json first = list.at(0);
  while (list.size() < n) list.push_back(first);
}

TEST(MapParser, MapsPastASizeBoundAreRefusedNamingTheBound) {
  struct Case {
    const char* name;
    std::function<void(json&)> grow;
    std::string expected;  // empty: within the bounds
  };
  const Case cases[] = {
      {"walls at the bound", [](json& m) { Grow(m["walls"], kMaxWalls); }, ""},
      {"walls past it", [](json& m) { Grow(m["walls"], kMaxWalls + 1); },
       "walls: too many entries (4097, at most 4096)"},
      {"props past it", [](json& m) { Grow(m["props"], kMaxProps + 1); },
       "props: too many entries (4097, at most 4096)"},
      {"decor past it", [](json& m) { Grow(m["decor"], kMaxDecor + 1); },
       "decor: too many entries (4097, at most 4096)"},
      {"floors past it", [](json& m) { Grow(m["floors"], kMaxFloors + 1); },
       "floors: too many entries (257, at most 256)"},
      {"coins at the bound", [](json& m) { Grow(m["coinPoints"], kMaxCoinPoints); }, ""},
      {"coins past it", [](json& m) { Grow(m["coinPoints"], kMaxCoinPoints + 1); },
       "coinPoints: too many entries (4097, at most 4096)"},
      {"diamonds past it", [](json& m) { Grow(m["diamondPoints"], kMaxDiamondPoints + 1); },
       "diamondPoints: too many entries (1025, at most 1024)"},
      {"enemy points past it", [](json& m) { Grow(m["enemyPoints"], kMaxEnemyPoints + 1); },
       "enemyPoints: too many entries (65, at most 64)"},
      {"route past it", [](json& m) { Grow(m["enemyPoints"][2]["route"], kMaxRouteEntries + 1); },
       "enemyPoints[2].route: too many entries (65, at most 64)"},
      {"palette past it",
       [](json& m) {
         for (int i = 0; i < 300; ++i) m["palette"][std::to_string(i)] = "#102030";
       },
       "palette: too many entries (303, at most 256)"},
      {"map side at the bound",
       [](json& m) {
         m["bounds"] = {{"min", V2(-100, -15)}, {"max", V2(100, 15)}};
       },
       ""},
      {"map side past it",
       [](json& m) {
         m["bounds"] = {{"min", V2(-15, -15)}, {"max", V2(15, 186)}};
       },
       "bounds: the map is 30 x 201, at most 200 a side"},
      {"floors covering the map five times", [](json& m) { Grow(m["floors"], 5); },
       "floors: they cover 4500 m2, more than 4 times the map's area"},
      {"pattern of tiny tiles", [](json& m) { m["floors"][0]["cell"] = 0.1; },
       "floors: their patterns need 90000 tiles, at most 50000"},
      {"walls covering the map", [](json& m) { m["walls"][5]["size"] = V3(30, 3, 61); },
       "walls, props and solid decor span"},
      {"one long wall laid diagonally",
       [](json& m) {
         m["walls"][5]["size"] = V3(60, 3, 0.2f);
         m["walls"][5]["yaw"] = 45;
       },
       "walls, props and solid decor span"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json m = FixtureMap();
    c.grow(m);
    const MapParseResult r = ParseMap(m.dump());
    if (c.expected.empty()) {
      EXPECT_FALSE(Mentions(r.errors, "too many")) << Joined(r.errors);
      EXPECT_FALSE(Mentions(r.errors, "at most")) << Joined(r.errors);
    } else {
      EXPECT_TRUE(Mentions(r.errors, c.expected)) << Joined(r.errors);
      EXPECT_FALSE(r.ok());
    }
  }
}

TEST(MapParser, FilePastTheSizeBoundIsRefusedBeforeParsing) {
  // Valid JSON but for its size: the padding is whitespace.
  std::string text = FixtureMap().dump();
  text.insert(1, std::string(kMaxMapFileBytes - text.size() + 1, ' '));
  const std::string expected = "(top level): the file is " + std::to_string(kMaxMapFileBytes + 1) +
                               " bytes, more than a map may be (" +
                               std::to_string(kMaxMapFileBytes) + ")";
  const MapParseResult r = ParseMap(text);
  ASSERT_EQ(r.errors.size(), 1u) << Joined(r.errors);
  EXPECT_EQ(r.errors[0], expected);

  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "tovrane-map-limits-large.json";
  std::ofstream(file) << text;
  const MapParseResult fromFile = LoadMapFile(file.string());
  std::filesystem::remove(file);
  ASSERT_EQ(fromFile.errors.size(), 1u) << Joined(fromFile.errors);
  EXPECT_EQ(fromFile.errors[0], expected);

  // One byte less is read as usual.
  text.erase(1, 1);
  EXPECT_TRUE(ParseMap(text).ok()) << Joined(ParseMap(text).errors);
}

// The fixture with a field of small walls far from everything, so that the checks have many
// solids to look past and the ones that matter are turned and late in the list.
json CrowdedFixture() {
  json m = FixtureMap();
  m["bounds"] = {{"min", V2(-15, -15)}, {"max", V2(185, 185)}};
  for (int z = 0; z < 38; ++z)
    for (int x = 0; x < 38; ++x)
      m["walls"].push_back({{"center", V2(30 + x * 4.0f, 30 + z * 4.0f)},
                            {"size", V3(1, 2, 1)},
                            {"yaw", (x * 7 + z * 13) % 90}});
  return m;
}

TEST(MapValidator, PointsInsideTurnedSolidsAreFoundAmongManySolids) {
  json m = CrowdedFixture();
  // A long thin wall turned 45 degrees: the point lies near its far end, well away from its
  // centre and outside the square around its centre that a careless grid might keep.
  const std::size_t turned = m["walls"].size();
  m["walls"].push_back({{"center", V2(-8, 8)}, {"size", V3(8, 3, 0.4f)}, {"yaw", 45}});
  m["coinPoints"][7] = V3(-8 + 2.6f, 0, 8 - 2.6f);
  // And a point just outside the same wall's side is not inside it.
  m["coinPoints"][8] = V3(-8 + 2.6f + 0.5f, 0, 8 - 2.6f + 0.5f);
  // A wall across most of the field, far longer than the grid's cells, and a point on it 58
  // from its centre, between two of the small walls.
  m["walls"].push_back({{"center", V2(104, 104)}, {"size", V3(140, 3, 0.4f)}, {"yaw", 45}});
  m["coinPoints"][9] =
      V3(104 + 58 * std::cos(glm::radians(45.0f)), 0, 104 - 58 * std::sin(glm::radians(45.0f)));
  // A later, smaller solid holding the same point: the first in the file is named.
  m["walls"].push_back(
      {{"center", V2(m["coinPoints"][9][0], m["coinPoints"][9][2])}, {"size", V3(0.5f, 1, 0.5f)}});
  const MapParseResult r = ParseMap(m.dump());
  ASSERT_TRUE(r.ok()) << Joined(r.errors);
  const std::vector<std::string> problems = CheckMap(*r.map, nullptr);
  EXPECT_TRUE(Mentions(problems, "coinPoints[7]: (-5.40, 0.00, 5.40) is inside walls[" +
                                     std::to_string(turned) + "]"))
      << Joined(problems);
  EXPECT_FALSE(Mentions(problems, "coinPoints[8]")) << Joined(problems);
  EXPECT_TRUE(Mentions(problems, "coinPoints[9]: (145.01, 0.00, 62.99) is inside walls[" +
                                     std::to_string(turned + 1) + "]"))
      << Joined(problems);
}

TEST(MapValidator, NarrowDoorwaysAreFoundAmongManyWalls) {
  json m = CrowdedFixture();
  // Two walls far apart in the list, 1.2 apart end to end (the first reaches to -7.85), one
  // of them turned.
  const std::size_t a = m["walls"].size();
  m["walls"].push_back({{"from", V2(-12, 5)}, {"to", V2(-8, 5)}});
  for (int i = 0; i < 35; ++i)
    m["walls"].push_back({{"center", V2(20 + i * 4.0f, 22)}, {"size", V3(1, 2, 1)}});
  const std::size_t b = m["walls"].size();
  m["walls"].push_back({{"center", V2(-6.65f + 1.5f, 5)}, {"size", V3(3, 3, 0.3f)}, {"yaw", 180}});
  const MapParseResult r = ParseMap(m.dump());
  ASSERT_TRUE(r.ok()) << Joined(r.errors);
  const std::vector<std::string> problems = CheckMap(*r.map, nullptr);
  EXPECT_TRUE(Mentions(problems, "walls[" + std::to_string(a) + "] and walls[" + std::to_string(b) +
                                     "]: doorway only 1.20 wide"))
      << Joined(problems);
  // The field of small walls, at least 2.5 apart, makes no doorway of its own.
  EXPECT_EQ(std::count_if(problems.begin(), problems.end(),
                          [](const std::string& p) { return p.find("doorway") != p.npos; }),
            1)
      << Joined(problems);
}

}  // namespace
}  // namespace tov::level
