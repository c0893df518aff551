#pragma once
// Checks that a map is playable: well-formed, enough points and props, every point on the
// walkable area, reachable from the player start and clear of solids, every patrol route
// walkable, doorways wide enough, ground left out of the navmesh out of reach. Pure: any
// thread, logs nothing.
#include <string>
#include <string_view>
#include <vector>

#include "content/level/map_data.h"
#include "platform/navigation/nav_mesh.h"

namespace tov::level {

// What a playable map needs at least.
inline constexpr int kMinEnemyPoints = 6;
inline constexpr int kMinCoinPoints = 60;
inline constexpr int kMinDiamondPoints = 9;
inline constexpr int kMinRouteWaypoints = 4;
inline constexpr int kMaxRouteWaypoints = 8;
inline constexpr int kMinProps = 25;
inline constexpr int kMinPropKinds = 8;
inline constexpr float kMinDoorway = 2.0f;
// A point counts as on the navmesh when the mesh comes this close.
inline constexpr float kMaxOffMesh = 1.0f;
// The player must not start on top of an enemy.
inline constexpr float kMinStartToRoute = 4.0f;

// One message per problem, each naming the field it concerns; empty for a valid map.
std::vector<std::string> ValidateMap(const std::string& path);
std::vector<std::string> ValidateMapText(std::string_view jsonText);
// The checks after parsing; `navMesh` is the map's own (null: only the checks that need no
// navmesh run, plus a problem saying it is missing).
std::vector<std::string> CheckMap(const MapData& map, const NavMesh* navMesh);

}  // namespace tov::level
