// Fuzzes a map file through everything the game does with one short of drawing it: parse,
// the validator's checks, the level's meshes and navmesh, and the checks against that navmesh.
// Problems in the file are expected answers; an exception or a sanitizer report is a finding.
#include <string>

#include "content/level/level_builder.h"
#include "content/level/map_parser.h"
#include "content/level/map_validator.h"
#include "fuzz_harness.h"
#include "platform/core/log.h"

int main(int argc, char** argv) {
  tov::Debug::SetEcho(false);  // navmesh builds log why they fail; a fuzz run makes thousands
  return tov::fuzz::Main(argc, argv, [](const std::string& text) {
    tov::level::MapParseResult parsed = tov::level::ParseMap(text);
    if (!parsed.ok()) return;
    tov::level::CheckMap(*parsed.map, nullptr);
    const tov::level::PrepareResult prepared = tov::level::PrepareLevel(std::move(*parsed.map));
    if (prepared.level) tov::level::CheckMap(prepared.level->map, prepared.level->navMesh.get());
  });
}
