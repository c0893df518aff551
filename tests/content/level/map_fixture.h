/*
 * Builds a valid level map as JSON in code, with helpers for writing coordinates and for searching
 * and printing problem lists. FixtureMap returns a new value on each call, so a test can change
 * its copy, dump it to text and parse it without touching other tests. Tests rely on the order and
 * number of entries, so adding or moving one can break checks that look them up by index.
 */
#pragma once
// A small map that passes every check: a 30 x 30 hall split by a wall with one 2.7-wide
// doorway at z = 0, props in rows, points on a grid, six looped routes. Tests break one
// thing at a time.
#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tov::level::test {

// Problem lists in test messages, one to a line.
inline std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  // An empty list gives an empty string.
  for (const std::string& l : lines) out += "  " + l + "\n";
  return out;
}

// True when some problem contains `text`.
inline bool Mentions(const std::vector<std::string>& problems, const std::string& text) {
  // Matches any part of a problem, with case counting; an empty list gives false.
  return std::any_of(problems.begin(), problems.end(),
                     [&](const std::string& p) { return p.find(text) != std::string::npos; });
}

inline nlohmann::json V3(float x, float y, float z) { return nlohmann::json::array({x, y, z}); }
// A point on the ground plane: the second number is z, not y.
inline nlohmann::json V2(float x, float z) { return nlohmann::json::array({x, z}); }

inline nlohmann::json FixtureMap() {
  using nlohmann::json;
  json map;
  map["name"] = "Mall";
  map["bounds"] = {{"min", V2(-15, -15)}, {"max", V2(15, 15)}};
  // Colours come in both accepted forms, a hex string and an array of parts from 0 to 1. Walls and
  // decor refer to them by these names.
  map["palette"] = {
      {"floor", "#E8E2D6"}, {"wall", json::array({0.9, 0.88, 0.85})}, {"accent", "#4FA3C7"}};
  map["floors"] = json::array({{{"name", "Hall"},
                                {"min", V2(-15, -15)},
                                {"max", V2(15, 15)},
                                {"pattern", "checker"},
                                {"cell", 3}}});
  // Five walls are given by their end points and the last by centre, size and yaw, so both forms
  // get parsed. Turned by 90 degrees, the last one runs along z for 13.5 around 8.25, from 1.5 to
  // 15, and leaves the gap to the fifth wall's end at -1.5.
  map["walls"] = json::array({
      {{"from", V2(-15, -15)}, {"to", V2(15, -15)}},
      {{"from", V2(15, -15)}, {"to", V2(15, 15)}},
      {{"from", V2(15, 15)}, {"to", V2(-15, 15)}},
      {{"from", V2(-15, 15)}, {"to", V2(-15, -15)}},
      {{"from", V2(0, -15)}, {"to", V2(0, -1.5f)}, {"color", "accent"}},
      {{"center", V2(0, 8.25f)}, {"size", V3(13.5f, 3, 0.3f)}, {"yaw", 90}},
  });
  const char* kinds[] = {"chair", "crate", "barrel", "trash_bin", "plant_pot",
                         "lamp",  "table", "bench",  "shop_shelf"};
  json props = json::array();
  // Counts the props placed. The grid has 4 x 8 = 32 places but filling stops at 26, so the last
  // row gets only two. Kinds repeat every nine, so props 0, 9 and 18 are all chairs.
  int n = 0;
  for (float z : {-10.0f, -6.0f, 6.0f, 10.0f})
    for (float x : {-13.0f, -10.0f, -7.0f, -4.0f, 4.0f, 7.0f, 10.0f, 13.0f})
      if (n < 26) props.push_back({{"kind", kinds[n++ % 9]}, {"position", V3(x, 0, z)}});
  map["props"] = props;
  // One piece without a collider and one with, so both cases are present.
  map["decor"] = json::array(
      {{{"kind", "rug"}, {"position", V3(-8, 0, 2)}, {"size", V3(3, 0, 1.5f)}, {"color", "accent"}},
       {{"kind", "pillar"},
        {"position", V3(8, 0, 13.5f)},
        {"size", V3(0.6f, 3, 0.6f)},
        {"collider", true}}});
  // Takes x and z pairs, puts them on the ground at y = 0 and wraps them as one enemy point. The
  // first point is not repeated at the end.
  auto route = [](std::initializer_list<std::pair<float, float>> xz) {
    json r = json::array();
    for (auto [x, z] : xz) r.push_back(V3(x, 0, z));
    return json{{"route", r}};
  };
  // The first four routes each stay in one corner of the hall. The last two have points on both
  // sides of the split wall, so following them takes an enemy through the doorway.
  map["enemyPoints"] = json::array({
      route({{-13, -13.5f}, {-2, -13.5f}, {-2, -8}, {-13, -8}}),
      route({{13, -13.5f}, {2, -13.5f}, {2, -8}, {13, -8}}),
      route({{-13, 13.5f}, {-2, 13.5f}, {-2, 8}, {-13, 8}}),
      route({{13, 13.5f}, {2, 13.5f}, {2, 8}, {13, 8}}),
      route({{12, -4}, {12, 4}, {-12, 4}, {-12, -4}}),
      route({{-7, -12}, {7, -12}, {7, 12}, {-7, 12}}),
  });
  // 6 x 10 = 60 points, none at x = 0, where the split wall stands.
  json coins = json::array();
  for (float z : {-12.0f, -8.0f, -4.0f, 4.0f, 8.0f, 12.0f})
    for (float x : {-13.0f, -10.0f, -7.0f, -4.0f, -2.0f, 2.0f, 4.0f, 7.0f, 10.0f, 13.0f})
      coins.push_back(V3(x, 0, z));
  map["coinPoints"] = coins;
  json diamonds = json::array();
  for (float x : {-13.0f, -10.0f, -7.0f, -4.0f, 4.0f, 7.0f, 10.0f, 13.0f})
    diamonds.push_back(V3(x, 0, 2));
  // The ninth diamond, off the row at z = 2.
  diamonds.push_back(V3(2, 0, -2));
  map["diamondPoints"] = diamonds;
  // In the west half, turned towards +x and so towards the split wall.
  map["playerStart"] = {{"position", V3(-10, 0, -2)}, {"yaw", 90}};
  return map;
}

}  // namespace tov::level::test
