#include "content/level/map_validator.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "content/level/level_builder.h"
#include "content/level/map_parser.h"

namespace tov::level {
namespace {

std::string Fmt(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  return buf;
}
std::string Fmt(glm::vec3 p) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(p.x),
                static_cast<double>(p.y), static_cast<double>(p.z));
  return buf;
}

struct NamedPoint {
  std::string what;
  glm::vec3 position;
};

// Every point something must stand on or walk to.
std::vector<NamedPoint> AllPoints(const MapData& map) {
  std::vector<NamedPoint> out;
  out.push_back({"playerStart.position", map.playerStart.position});
  for (std::size_t i = 0; i < map.enemyPoints.size(); ++i)
    for (std::size_t k = 0; k < map.enemyPoints[i].route.size(); ++k)
      out.push_back({"enemyPoints[" + std::to_string(i) + "].route[" + std::to_string(k) + "]",
                     map.enemyPoints[i].route[k]});
  for (std::size_t i = 0; i < map.coinPoints.size(); ++i)
    out.push_back({"coinPoints[" + std::to_string(i) + "]", map.coinPoints[i]});
  for (std::size_t i = 0; i < map.diamondPoints.size(); ++i)
    out.push_back({"diamondPoints[" + std::to_string(i) + "]", map.diamondPoints[i]});
  return out;
}

void CheckCounts(const MapData& map, std::vector<std::string>& out) {
  auto atLeast = [&](const char* what, std::size_t have, int need) {
    if (static_cast<int>(have) < need)
      out.push_back(std::string(what) + ": too few (" + std::to_string(have) + ", at least " +
                    std::to_string(need) + " needed)");
  };
  atLeast("enemyPoints", map.enemyPoints.size(), kMinEnemyPoints);
  atLeast("coinPoints", map.coinPoints.size(), kMinCoinPoints);
  atLeast("diamondPoints", map.diamondPoints.size(), kMinDiamondPoints);
  atLeast("props", map.props.size(), kMinProps);
  std::set<std::string> kinds;
  for (const PropDesc& p : map.props) kinds.insert(p.kind);
  if (static_cast<int>(kinds.size()) < kMinPropKinds)
    out.push_back("props: too few kinds (" + std::to_string(kinds.size()) + ", at least " +
                  std::to_string(kMinPropKinds) + " needed)");
  for (std::size_t i = 0; i < map.enemyPoints.size(); ++i) {
    const int n = static_cast<int>(map.enemyPoints[i].route.size());
    if (n < kMinRouteWaypoints || n > kMaxRouteWaypoints)
      out.push_back("enemyPoints[" + std::to_string(i) + "].route: " + std::to_string(n) +
                    " waypoints (a route needs " + std::to_string(kMinRouteWaypoints) + " to " +
                    std::to_string(kMaxRouteWaypoints) + ")");
  }
}

void CheckBounds(const MapData& map, std::vector<std::string>& out) {
  const MapBounds& b = map.bounds;
  auto inside = [&](const std::string& what, glm::vec2 xz) {
    if (!b.Contains(xz, 1e-3f))
      out.push_back(what + ": (" + Fmt(xz.x) + ", " + Fmt(xz.y) + ") lies outside the bounds");
  };
  for (std::size_t i = 0; i < map.floors.size(); ++i) {
    inside("floors[" + std::to_string(i) + "].min", map.floors[i].min);
    inside("floors[" + std::to_string(i) + "].max", map.floors[i].max);
  }
  for (std::size_t i = 0; i < map.walls.size(); ++i)
    inside("walls[" + std::to_string(i) + "]", map.walls[i].centerXZ);
  for (std::size_t i = 0; i < map.props.size(); ++i)
    inside("props[" + std::to_string(i) + "].position",
           {map.props[i].position.x, map.props[i].position.z});
  for (const NamedPoint& p : AllPoints(map)) inside(p.what, {p.position.x, p.position.z});
}

// A point is inside a solid when its footprint holds it and the point lies between the
// solid's bottom and top (a point may stand on a low solid's top only if it is higher).
void CheckClear(const MapData& map, std::vector<std::string>& out) {
  const std::vector<MapObstacle> solids = MapObstacles(map);
  for (const NamedPoint& p : AllPoints(map)) {
    for (const MapObstacle& o : solids) {
      if (p.position.y + 0.05f < o.bottom || p.position.y > o.top - 0.05f) continue;
      if (o.box.FootprintContains({p.position.x, p.position.z})) {
        out.push_back(p.what + ": " + Fmt(p.position) + " is inside " + o.what);
        break;
      }
    }
  }
}

void CheckNavigation(const MapData& map, const NavMesh& nav, std::vector<std::string>& out) {
  std::vector<bool> onMesh;
  const std::vector<NamedPoint> points = AllPoints(map);
  for (const NamedPoint& p : points) {
    const bool ok = nav.SamplePosition(p.position, kMaxOffMesh).has_value();
    onMesh.push_back(ok);
    if (!ok) out.push_back(p.what + ": " + Fmt(p.position) + " is off the navmesh");
  }
  const glm::vec3 start = map.playerStart.position;
  if (onMesh[0]) {
    for (std::size_t i = 1; i < points.size(); ++i) {
      if (onMesh[i] && !nav.IsReachable(start, points[i].position))
        out.push_back(points[i].what + ": " + Fmt(points[i].position) +
                      " cannot be reached from the player start");
    }
  }
  for (std::size_t i = 0; i < map.enemyPoints.size(); ++i) {
    const std::vector<glm::vec3>& route = map.enemyPoints[i].route;
    if (route.size() < 2) continue;
    for (std::size_t k = 0; k < route.size(); ++k) {
      const std::size_t next = (k + 1) % route.size();
      if (!nav.SamplePosition(route[k], kMaxOffMesh) ||
          !nav.SamplePosition(route[next], kMaxOffMesh))
        continue;  // already reported as off the navmesh
      if (!nav.IsReachable(route[k], route[next]))
        out.push_back("enemyPoints[" + std::to_string(i) +
                      "].route: no walkable path from waypoint " + std::to_string(k) +
                      " to waypoint " + std::to_string(next));
    }
  }
}

void CheckStart(const MapData& map, std::vector<std::string>& out) {
  for (std::size_t i = 0; i < map.enemyPoints.size(); ++i) {
    if (map.enemyPoints[i].route.empty()) continue;
    const glm::vec3 first = map.enemyPoints[i].route.front();
    const float d = glm::length(glm::vec2(first.x, first.z) -
                                glm::vec2(map.playerStart.position.x, map.playerStart.position.z));
    if (d < kMinStartToRoute)
      out.push_back("playerStart.position: only " + Fmt(d) +
                    " from the first waypoint of enemyPoints[" + std::to_string(i) +
                    "] (at least " + Fmt(kMinStartToRoute) + " needed)");
  }
}

// The footprint of a wall as a rectangle in xz: centre, unit axis along its length, half sizes.
struct Footprint {
  glm::vec2 center;
  glm::vec2 axis;  // local x
  glm::vec2 side;  // local z
  glm::vec2 half;  // along axis, along side
};

Footprint FootprintOf(const WallDesc& w) {
  const float g = glm::radians(w.yaw);
  return {w.centerXZ,
          {std::cos(g), -std::sin(g)},
          {std::sin(g), std::cos(g)},
          {w.size.x * 0.5f, w.size.z * 0.5f}};
}

// Nearest point of a rectangle to `p`.
glm::vec2 Nearest(const Footprint& f, glm::vec2 p) {
  const glm::vec2 d = p - f.center;
  const float a = glm::clamp(glm::dot(d, f.axis), -f.half.x, f.half.x);
  const float s = glm::clamp(glm::dot(d, f.side), -f.half.y, f.half.y);
  return f.center + f.axis * a + f.side * s;
}

// A doorway is the gap in front of a wall's end: from the middle of the end face, straight
// on (within 30 degrees) to the next wall. Walls side by side are not doorways.
void CheckDoorways(const MapData& map, std::vector<std::string>& out) {
  const float cosLimit = std::cos(glm::radians(30.0f));
  std::set<std::pair<std::size_t, std::size_t>> reported;
  for (std::size_t i = 0; i < map.walls.size(); ++i) {
    const Footprint a = FootprintOf(map.walls[i]);
    for (float dir : {-1.0f, 1.0f}) {
      const glm::vec2 out_dir = a.axis * dir;
      const glm::vec2 end = a.center + out_dir * a.half.x;
      for (std::size_t j = 0; j < map.walls.size(); ++j) {
        if (j == i) continue;
        // Only walls that share some height block the same passage.
        const WallDesc& wi = map.walls[i];
        const WallDesc& wj = map.walls[j];
        if (wi.baseY > wj.baseY + wj.size.y || wj.baseY > wi.baseY + wi.size.y) continue;
        const Footprint b = FootprintOf(wj);
        const glm::vec2 to = Nearest(b, end) - end;
        const float gap = glm::length(to);
        if (gap < 0.05f || gap >= kMinDoorway) continue;
        if (glm::dot(to / gap, out_dir) < cosLimit) continue;
        const auto key = std::minmax(i, j);
        if (!reported.insert(key).second) continue;
        out.push_back("walls[" + std::to_string(key.first) + "] and walls[" +
                      std::to_string(key.second) + "]: doorway only " + Fmt(gap) +
                      " wide (at least " + Fmt(kMinDoorway) + " needed)");
      }
    }
  }
}

}  // namespace

std::vector<std::string> CheckMap(const MapData& map, const NavMesh* navMesh) {
  std::vector<std::string> out;
  CheckCounts(map, out);
  CheckBounds(map, out);
  CheckClear(map, out);
  CheckStart(map, out);
  CheckDoorways(map, out);
  if (navMesh)
    CheckNavigation(map, *navMesh, out);
  else
    out.push_back("navmesh: none was built for the map");
  return out;
}

namespace {
std::vector<std::string> Validate(MapParseResult parsed) {
  if (!parsed.ok()) return std::move(parsed.errors);
  std::string error;
  std::unique_ptr<NavMesh> nav = NavMesh::Build(BuildNavInput(*parsed.map), &error);
  std::vector<std::string> out = CheckMap(*parsed.map, nav.get());
  if (!nav) out.back() = "navmesh: the map's navmesh could not be built: " + error;
  return out;
}
}  // namespace

std::vector<std::string> ValidateMap(const std::string& path) {
  return Validate(LoadMapFile(path));
}

std::vector<std::string> ValidateMapText(std::string_view jsonText) {
  return Validate(ParseMap(jsonText));
}

}  // namespace tov::level
