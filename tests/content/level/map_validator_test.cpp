/*
 * Feeds map texts through the parser and the validator and compares the problems they report with
 * expected messages. Most tests start from a fresh copy of the fixture map, change a little of it
 * as a json value, dump it to text and pass that on, so the text form is what gets tested.
 * ValidateMapText is used where the geometric and reachability checks matter, ParseMap where the
 * parsed data or the parser's own errors are of interest. The last test runs the same validation
 * over the level files on disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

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

// The baseline for the tests below: they edit this same fixture, so a message they find can be put
// down to their edit only while the untouched map yields no problems at all.
TEST(MapValidator, FixtureMapIsValid) {
  const std::vector<std::string> problems = ValidateMapText(FixtureMap().dump());
  EXPECT_TRUE(problems.empty()) << Joined(problems);
}

// One row of the table below: an edit that spoils a fresh fixture, and the message fragments that
// must turn up. Further problems are tolerated, because one edit can break several rules; a coin
// at x -20 is both outside the bounds and off the navmesh.
struct BrokenMap {
  const char* name;
  std::function<void(json&)> breakIt;
  std::vector<std::string> expected;  // each must appear in some message
};

TEST(MapValidator, BrokenMapsAreRejectedWithTheirMessage) {
  const BrokenMap cases[] = {
      {"unknown top-level field", [](json& m) { m["colour"] = 1; }, {"colour: unknown field"}},
      {"unknown nested field",
       [](json& m) { m["props"][0]["colr"] = "#FFFFFF"; },
       {"props[0].colr: unknown field"}},
      {"unknown prop kind",
       [](json& m) { m["props"][3]["kind"] = "sofaa"; },
       {"props[3].kind: unknown prop kind 'sofaa'"}},
      {"unknown palette colour",
       [](json& m) { m["walls"][1]["color"] = "accnt"; },
       {"walls[1].color: unknown palette colour 'accnt'"}},
      {"missing player start",
       [](json& m) { m.erase("playerStart"); },
       {"playerStart: missing required field"}},
      {"point with two numbers",
       [](json& m) { m["coinPoints"][2] = V2(1, 2); },
       {"coinPoints[2]: expected [x, y, z]"}},
      {"wall in both forms",
       [](json& m) { m["walls"][0]["center"] = V2(0, 0); },
       {"walls[0]: give either from/to or center/size"}},
      {"scale out of range",
       [](json& m) { m["props"][0]["scale"] = 9; },
       {"props[0].scale: must lie in 0.25..4"}},
      {"five enemy points",
       [](json& m) { m["enemyPoints"].erase(5); },
       {"enemyPoints: too few (5, at least 6 needed)"}},
      {"59 coin points",
       [](json& m) { m["coinPoints"].erase(0); },
       {"coinPoints: too few (59, at least 60 needed)"}},
      {"8 diamond points",
       [](json& m) { m["diamondPoints"].erase(0); },
       {"diamondPoints: too few (8, at least 9 needed)"}},
      {"24 props",
       [](json& m) { m["props"].erase(0), m["props"].erase(0); },
       {"props: too few (24, at least 25 needed)"}},
      {"one prop kind",
       [](json& m) {
         // All 26 props stay, so the minimum of 25 is still met and it is the variety that falls
         // short.
         for (json& p : m["props"]) p["kind"] = "crate";
       },
       {"props: too few kinds (1, at least 8 needed)"}},
      {"route of 3",
       [](json& m) { m["enemyPoints"][0]["route"].erase(3); },
       {"enemyPoints[0].route: 3 waypoints"}},
      {"route of 9",
       [](json& m) {
         // The route starts with 4 waypoints, so five more make the 9 that the message names.
         for (int i = 0; i < 5; ++i) m["enemyPoints"][4]["route"].push_back(V3(-12, 0, -4));
       },
       {"enemyPoints[4].route: 9 waypoints"}},
      {"coin floating above the floor",
       [](json& m) { m["coinPoints"][5] = V3(-2, 4, -12); },
       {"coinPoints[5]: (-2.00, 4.00, -12.00) is off the navmesh"}},
      {"coin outside the bounds",
       [](json& m) { m["coinPoints"][0] = V3(-20, 0, 0); },
       {"coinPoints[0]: (-20.00, 0.00) lies outside the bounds",
        "coinPoints[0]: (-20.00, 0.00, 0.00) is off the navmesh"}},
      {"coin inside a prop",
       [](json& m) { m["coinPoints"][1] = V3(-13, 0, -10); },
       {"coinPoints[1]: (-13.00, 0.00, -10.00) is inside props[0] (chair)"}},
      {"diamond inside a wall",
       [](json& m) { m["diamondPoints"][8] = V3(0.05f, 0, -8); },
       {"diamondPoints[8]: (0.05, 0.00, -8.00) is inside walls[4]"}},
      {"coin inside a solid decor box",
       [](json& m) { m["coinPoints"][3] = V3(8, 0, 13.5f); },
       {"coinPoints[3]: (8.00, 0.00, 13.50) is inside decor[1] (pillar)"}},
      {"doorway closed: half the map cut off",
       [](json& m) { m["walls"][4]["to"] = V2(0, 1.5f); },
       {"coinPoints[5]: (2.00, 0.00, -12.00) cannot be reached from the player start",
        "enemyPoints[4].route: no walkable path from waypoint 1 to waypoint 2",
        "enemyPoints[1].route[0]: (13.00, 0.00, -13.50) cannot be reached"}},
      {"narrow doorway",
       [](json& m) { m["walls"][4]["to"] = V2(0, 0.6f); },
       {"walls[4] and walls[5]: doorway only 0.75 wide (at least 2.00 needed)"}},
      {"navmesh flag that is not a boolean",
       [](json& m) { m["floors"][0]["navmesh"] = "no"; },
       {"floors[0].navmesh: expected true or false"}},
      {"ground left out of the navmesh with a way onto it",
       [](json& m) {
         m["bounds"]["max"] = V2(25, 15);
         // The yard adjoins the hall along x 15 and is marked as left out of the navmesh. That
         // alone is accepted, as the next test shows; the shortened walls[1] is what makes it a
         // problem.
         m["floors"].push_back(
             {{"name", "Yard"}, {"min", V2(15, -15)}, {"max", V2(25, 15)}, {"navmesh", false}});
         m["walls"][1] = {{"from", V2(15, -15)}, {"to", V2(15, -4)}};  // a 5-wide gap at z 1
       },
       {"floors[1] (Yard): left out of the navmesh, but"}},
      {"player start on a route's first waypoint",
       [](json& m) { m["playerStart"]["position"] = V3(-12, 0, -13.5f); },
       {"playerStart.position: only 1.00 from the first waypoint of enemyPoints[0]"}},
  };
  for (const BrokenMap& c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy for each case, so that no edit carries over into the next one.
    json map = FixtureMap();
    c.breakIt(map);
    const std::vector<std::string> problems = ValidateMapText(map.dump(2));
    // An ASSERT leaves the whole test, so a case without problems also stops the cases after it.
    ASSERT_FALSE(problems.empty());
    for (const std::string& e : c.expected)
      EXPECT_TRUE(Mentions(problems, e)) << e << "\ngot:\n" << Joined(problems);
  }
}

// The counterpart of the yard case above: same bounds and same floor, but the walls are untouched,
// so the player has no way onto the ground that the navmesh lacks.
TEST(MapValidator, GroundBehindTheOuterWallsMayBeLeftOutOfTheNavmesh) {
  json map = FixtureMap();
  map["bounds"]["max"] = V2(25, 15);
  map["floors"].push_back(
      {{"name", "Yard"}, {"min", V2(15, -15)}, {"max", V2(25, 15)}, {"navmesh", false}});
  const std::vector<std::string> problems = ValidateMapText(map.dump());
  EXPECT_TRUE(problems.empty()) << Joined(problems);
}

TEST(MapValidator, MalformedJsonNamesLineAndColumn) {
  struct Case {
    const char* text;
    const char* where;
  };
  // Columns count from 1 and point at the offending character. In the first text the stray comma
  // follows two blanks, the 8 characters of the quoted key, a colon and a blank, which makes it
  // column 13. The text cut short has 15 characters, so its error lies one past the end, at 16. A
  // tab counts as a single column.
  const Case cases[] = {
      {"{\n  \"name\": \"Mall\",\n  \"bounds\": ,\n}", "line 3, column 13"},
      {"{\"name\": \"Mall\"", "line 1, column 16"},  // cut short
      {"{\n\t\"a\": [1, 2,,]\n}", "line 2, column 13"},
      {"", "line 1, column 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<std::string> problems = ValidateMapText(c.text);
    // Exactly one: text that cannot be parsed must not also be reported for the fields it lacks.
    ASSERT_EQ(problems.size(), 1u) << Joined(problems);
    EXPECT_NE(problems[0].find(std::string("malformed JSON at ") + c.where), std::string::npos)
        << problems[0];
  }
}

TEST(MapParser, FieldGivenTwiceIsAnErrorNotSilentlyDropped) {
  // A json object holds each key once, so a duplicate cannot be made by editing the value; it has
  // to be spliced into the dumped text. Here substr(1) drops the opening brace that the new prefix
  // supplies.
  const std::string fixture = FixtureMap().dump();
  // The second "props" would otherwise replace the first without a word.
  const std::string twice = "{\"props\": [], " + fixture.substr(1);
  const MapParseResult top = ParseMap(twice);
  EXPECT_FALSE(top.ok());
  EXPECT_TRUE(Mentions(top.errors, "props: duplicate field")) << Joined(top.errors);

  json m = FixtureMap();
  std::string nested = m.dump();
  // Matches only the compact form of dump(), which puts no blank after the colon. The path
  // expected below also relies on the first bench in the text being props[7].
  const std::string needle = "\"kind\":\"bench\"";
  const std::size_t at = nested.find(needle);
  ASSERT_NE(at, std::string::npos);
  nested.insert(at, "\"kind\":\"crate\",");
  const MapParseResult inner = ParseMap(nested);
  EXPECT_TRUE(Mentions(inner.errors, "props[7].kind: duplicate field")) << Joined(inner.errors);
}

TEST(MapValidator, UnreadableFileIsOneProblemNamingIt) {
  const std::vector<std::string> problems = ValidateMap("/nonexistent/dir/none.json");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("/nonexistent/dir/none.json: cannot read the file"),
            std::string::npos);
}

TEST(MapParser, PositionAtCountsLinesAndBytes) {
  const std::string_view text = "ab\ncd\n\nx";
  struct Case {
    std::size_t offset;
    int line, column;
  };
  for (const Case& c :
       {Case{0, 1, 1}, Case{2, 1, 3}, Case{3, 2, 1}, Case{7, 4, 1}, Case{99, 4, 2}}) {
    const TextPosition p = PositionAt(text, c.offset);
    EXPECT_EQ(p.line, c.line) << c.offset;
    EXPECT_EQ(p.column, c.column) << c.offset;
  }
}

TEST(MapParser, DefaultsAndColourFormsAreRead) {
  json m = FixtureMap();
  m["props"][0]["color"] = "accent";
  m["props"][1]["color"] = "#ff8000";
  const MapParseResult r = ParseMap(m.dump());
  // Must stop the test on failure, since the next line dereferences the map. The reference points
  // into r.
  ASSERT_TRUE(r.ok()) << Joined(r.errors);
  const MapData& map = *r.map;
  // Palette "wall" is every wall's default; "floor" the floors'.
  EXPECT_NEAR(map.walls[0].color.r, 0.9f, 1e-5f);
  EXPECT_NEAR(map.floors[0].color.r, 0xE8 / 255.0f, 1e-5f);
  EXPECT_NEAR(map.walls[4].color.b, 0xC7 / 255.0f, 1e-5f);
  // Colour is optional on a prop and both are dereferenced below. One was given as a palette name,
  // the other as lower-case hex digits, where the green of #ff8000 is 0x80.
  ASSERT_TRUE(map.props[0].color && map.props[1].color);
  EXPECT_NEAR(map.props[0].color->g, 0xA3 / 255.0f, 1e-5f);
  EXPECT_NEAR(map.props[1].color->g, 0x80 / 255.0f, 1e-5f);
  EXPECT_FALSE(map.props[2].color);
  EXPECT_EQ(map.props[2].scale, 1.0f);
  // A segment wall reaches half its thickness past each end and lies along its segment.
  EXPECT_NEAR(map.walls[4].size.x, 13.5f + 0.3f, 1e-4f);
  // The y of centerXZ holds the world's z. A length of 13.5 centred on -8.25 means the segment
  // runs from z -15 to -1.5.
  EXPECT_NEAR(map.walls[4].centerXZ.y, -8.25f, 1e-4f);
  // Either 90 or -90 degrees will do, as both lay the box along z.
  EXPECT_NEAR(std::fabs(std::sin(glm::radians(map.walls[4].yaw))), 1.0f, 1e-4f);
  // An enemy point without a position stands on its first waypoint.
  EXPECT_EQ(map.enemyPoints[2].position, map.enemyPoints[2].route[0]);
  EXPECT_EQ(map.floors[0].name, "Hall");
}

// Two faults in one list and a third of another sort in a second list, so stopping at the first
// bad entry or the first bad list would lose a message.
TEST(MapParser, ReportsEveryProblemNotOnlyTheFirst) {
  json m = FixtureMap();
  m["props"][0]["kind"] = "nope";
  m["props"][4]["kind"] = "nada";
  m["decor"][0]["shiny"] = true;
  const MapParseResult r = ParseMap(m.dump());
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(Mentions(r.errors, "props[0].kind: unknown prop kind 'nope'"));
  EXPECT_TRUE(Mentions(r.errors, "props[4].kind: unknown prop kind 'nada'"));
  EXPECT_TRUE(Mentions(r.errors, "decor[0].shiny: unknown field"));
}

// Every map shipped with the game must pass (none present is fine).
TEST(ShippedMaps, AllValidate) {
  namespace fs = std::filesystem;
  const fs::path dir = LevelsDir();
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no levels folder at " << dir;
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    // Other files in the folder are passed over, and the iterator does not descend into
    // subfolders.
    if (entry.path().extension() != ".json") continue;
    SCOPED_TRACE(entry.path().string());
    const std::vector<std::string> problems = ValidateMap(entry.path().string());
    EXPECT_TRUE(problems.empty()) << Joined(problems);
    ++checked;
  }
  // Goes into the test report, where a pass that checked no maps can be told from a real one.
  RecordProperty("maps_checked", checked);
}

}  // namespace
}  // namespace tov::level
