#pragma once
// Reads a map file (JSON, format in assets/levels/README.md) into MapData.
//
// Every problem is reported with the path of the field it concerns, e.g.
// "props[12].kind: unknown prop kind 'sofaa'"; malformed JSON with its line and column.
// Unknown fields and unknown kinds are errors; so is a number beyond a double, with its path.
// Pure: safe on any thread, logs nothing.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/level/map_data.h"

namespace tov::level {

// The most one map may hold. A map past any of these is refused with a message naming the
// bound, before any work that grows with it, so that checking or loading any map file stays
// well under a second.
inline constexpr std::size_t kMaxMapFileBytes = 4u << 20;
inline constexpr int kMaxMapNesting = 16;     // JSON depth; the format itself needs 5
inline constexpr float kMaxMapSide = 200.0f;  // metres, each side of `bounds`
inline constexpr std::size_t kMaxFloors = 256;
inline constexpr std::size_t kMaxWalls = 4096;
inline constexpr std::size_t kMaxProps = 4096;
inline constexpr std::size_t kMaxDecor = 4096;
inline constexpr std::size_t kMaxEnemyPoints = 64;
inline constexpr std::size_t kMaxRouteEntries = 64;
inline constexpr std::size_t kMaxCoinPoints = 4096;
inline constexpr std::size_t kMaxDiamondPoints = 1024;
inline constexpr std::size_t kMaxPaletteColours = 256;
inline constexpr std::size_t kMaxPatternTiles = 50000;  // floor pattern tiles, all floors
// Floors may overlap and solids may stand side by side, but together they may cover the
// map's area at most this many times over (the navmesh rasterises all of them; a solid
// counts the square around its turned footprint).
inline constexpr double kMaxFloorCover = 4.0;
inline constexpr double kMaxSolidCover = 2.0;

struct MapParseResult {
  std::optional<MapData> map;       // set only when `errors` is empty
  std::vector<std::string> errors;  // one message each, in file order
  bool ok() const { return map.has_value(); }
};

MapParseResult ParseMap(std::string_view jsonText);
// Reads and parses a file; a file that cannot be read gives one error naming it.
MapParseResult LoadMapFile(const std::string& path);

// 1-based line and column of the character at `byteOffset` (0-based) of `text`; columns
// count bytes. An offset past the end names the position just after the last character.
struct TextPosition {
  int line = 1;
  int column = 1;
};
TextPosition PositionAt(std::string_view text, std::size_t byteOffset);

// Where the map files live: $TOVRANE_ASSETS_DIR/levels when set, else the source tree's.
std::string LevelsDir();
// LevelsDir() + "/" + the name in lower case + ".json" ("Mall" -> ".../mall.json").
std::string LevelPath(std::string_view mapName);

}  // namespace tov::level
