#include "content/level/map_validator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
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

// A rectangle on the ground (x, z).
struct GroundRect {
  glm::vec2 min;
  glm::vec2 max;
};

// Rectangles on the ground in a uniform grid, to find the few near a point without looking
// at all of them: the checks below ask this for every point and every wall end, which over
// every solid would grow with the square of the map. A rectangle that spans many cells is
// kept in one list every query reads, so no map fills the grid.
class GroundGrid {
 public:
  explicit GroundGrid(std::vector<GroundRect> rects) : rects_(std::move(rects)) {
    if (rects_.empty()) return;
    glm::vec2 lo = rects_[0].min, hi = rects_[0].max;
    for (const GroundRect& r : rects_) {
      lo = glm::min(lo, r.min);
      hi = glm::max(hi, r.max);
    }
    origin_ = lo;
    side_ = std::clamp(static_cast<int>(std::ceil(std::sqrt(static_cast<double>(rects_.size())))),
                       1, 1024);
    cell_ = glm::max((hi - lo) / static_cast<float>(side_), glm::vec2(1e-3f));
    // Two passes: count per cell, then fill one flat array.
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(side_) * side_ + 1, 0);
    auto each = [&](auto&& visit) {
      for (std::uint32_t i = 0; i < rects_.size(); ++i) {
        const glm::ivec2 a = CellOf(rects_[i].min), b = CellOf(rects_[i].max);
        if ((b.x - a.x + 1) * (b.y - a.y + 1) > kMaxCellsPerRect) {
          visit(-1, i);
          continue;
        }
        for (int z = a.y; z <= b.y; ++z)
          for (int x = a.x; x <= b.x; ++x) visit(z * side_ + x, i);
      }
    };
    each([&](int cell, std::uint32_t) {
      if (cell >= 0) ++counts[static_cast<std::size_t>(cell) + 1];
    });
    for (std::size_t c = 1; c < counts.size(); ++c) counts[c] += counts[c - 1];
    start_ = counts;
    items_.resize(counts.back());
    each([&](int cell, std::uint32_t i) {
      if (cell < 0)
        big_.push_back(i);
      else
        items_[counts[static_cast<std::size_t>(cell)]++] = i;
    });
  }

  // Indices of the rectangles that meet [lo, hi], ascending.
  void Query(glm::vec2 lo, glm::vec2 hi, std::vector<std::uint32_t>* out) const {
    out->clear();
    if (rects_.empty()) return;
    auto meets = [&](std::uint32_t i) {
      const GroundRect& r = rects_[i];
      return r.min.x <= hi.x && r.max.x >= lo.x && r.min.y <= hi.y && r.max.y >= lo.y;
    };
    const glm::ivec2 a = CellOf(lo), b = CellOf(hi);
    for (int z = a.y; z <= b.y; ++z)
      for (int x = a.x; x <= b.x; ++x) {
        const std::size_t c = static_cast<std::size_t>(z * side_ + x);
        for (std::uint32_t k = start_[c]; k < start_[c + 1]; ++k)
          if (meets(items_[k])) out->push_back(items_[k]);
      }
    for (std::uint32_t i : big_)
      if (meets(i)) out->push_back(i);
    std::sort(out->begin(), out->end());
    out->erase(std::unique(out->begin(), out->end()), out->end());
  }

 private:
  static constexpr int kMaxCellsPerRect = 64;

  glm::ivec2 CellOf(glm::vec2 p) const {
    const glm::vec2 c = glm::floor((p - origin_) / cell_);
    return glm::clamp(glm::ivec2(glm::clamp(c, glm::vec2(-1.0f), glm::vec2(float(side_)))),
                      glm::ivec2(0), glm::ivec2(side_ - 1));
  }

  std::vector<GroundRect> rects_;
  glm::vec2 origin_{0.0f};
  glm::vec2 cell_{1.0f};
  int side_ = 1;
  std::vector<std::uint32_t> start_;  // items_ of cell c: [start_[c], start_[c + 1])
  std::vector<std::uint32_t> items_;
  std::vector<std::uint32_t> big_;
};

// The ground rectangle holding a box turned by `yawDegrees`, grown a little so that rounding
// never leaves out a point its exact test would count.
GroundRect Around(glm::vec2 center, glm::vec2 half, float yawDegrees) {
  const float g = glm::radians(yawDegrees);
  const float c = std::abs(std::cos(g)), s = std::abs(std::sin(g));
  glm::vec2 reach{c * half.x + s * half.y, s * half.x + c * half.y};
  reach += 1e-3f + 1e-5f * (glm::abs(center) + reach);
  return {center - reach, center + reach};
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
  std::vector<GroundRect> rects;
  rects.reserve(solids.size());
  for (const MapObstacle& o : solids)
    rects.push_back(Around({o.box.center.x, o.box.center.z},
                           {o.box.halfExtents.x, o.box.halfExtents.z}, o.box.yawDegrees));
  const GroundGrid grid(std::move(rects));
  std::vector<std::uint32_t> near;
  for (const NamedPoint& p : AllPoints(map)) {
    const glm::vec2 xz{p.position.x, p.position.z};
    grid.Query(xz, xz, &near);
    for (std::uint32_t i : near) {  // in file order: the first solid holding it is named
      const MapObstacle& o = solids[i];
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
      if (onMesh[i] && !nav.Connected(start, points[i].position))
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
      if (!nav.Connected(route[k], route[next]))
        out.push_back("enemyPoints[" + std::to_string(i) +
                      "].route: no walkable path from waypoint " + std::to_string(k) +
                      " to waypoint " + std::to_string(next));
    }
  }
}

// Ground left out of the navmesh must be out of reach: on a mesh of every floor, no spot of
// such a floor (probed every few units) can be walked to from the player start.
void CheckOffMeshFloors(const MapData& map, std::vector<std::string>& out) {
  constexpr float kProbe = 3.0f;
  if (std::all_of(map.floors.begin(), map.floors.end(),
                  [](const FloorDesc& f) { return f.navmesh; }))
    return;
  const std::unique_ptr<NavMesh> all = NavMesh::Build(BuildNavInput(map, NavFloors::All));
  if (!all) return;  // the play area's own mesh reports why a build fails
  const glm::vec3 start = map.playerStart.position;
  for (std::size_t i = 0; i < map.floors.size(); ++i) {
    const FloorDesc& f = map.floors[i];
    if (f.navmesh) continue;
    std::optional<glm::vec3> reached;
    for (float x = f.min.x + kProbe * 0.5f; x < f.max.x && !reached; x += kProbe) {
      for (float z = f.min.y + kProbe * 0.5f; z < f.max.y && !reached; z += kProbe) {
        const std::optional<glm::vec3> spot = all->SamplePosition({x, f.y, z}, kMaxOffMesh);
        if (spot && all->IsReachable(start, *spot)) reached = spot;
      }
    }
    if (reached)
      out.push_back("floors[" + std::to_string(i) + "] (" + f.name +
                    "): left out of the navmesh, but " + Fmt(*reached) +
                    " on it can be reached from the player start");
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
  std::vector<GroundRect> rects;
  rects.reserve(map.walls.size());
  for (const WallDesc& w : map.walls)
    rects.push_back(Around(w.centerXZ, {w.size.x * 0.5f, w.size.z * 0.5f}, w.yaw));
  const GroundGrid grid(std::move(rects));
  std::vector<std::uint32_t> near;
  for (std::size_t i = 0; i < map.walls.size(); ++i) {
    const Footprint a = FootprintOf(map.walls[i]);
    for (float dir : {-1.0f, 1.0f}) {
      const glm::vec2 out_dir = a.axis * dir;
      const glm::vec2 end = a.center + out_dir * a.half.x;
      // Only walls closer than a doorway's width can make one too narrow.
      grid.Query(end - glm::vec2(kMinDoorway), end + glm::vec2(kMinDoorway), &near);
      for (std::size_t j : near) {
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
  if (navMesh) {
    CheckNavigation(map, *navMesh, out);
    CheckOffMeshFloors(map, out);
  } else {
    out.push_back("navmesh: none was built for the map");
  }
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
