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

// JSON nesting a map file may have; the format itself needs 5.
inline constexpr int kMaxMapNesting = 16;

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
