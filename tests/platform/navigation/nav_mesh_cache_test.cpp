/*
 * Checks that a navigation mesh survives being turned into bytes and back, and that the cached
 * build picks the right source for its mesh. The fixture owns a temporary world, one build input
 * and one cache path. Load runs the cached build against that path and hands back both the mesh
 * and where it came from. The tests then walk the path through its outcomes: Built with no usable
 * file, Read on a match, Stale after a changed input, Damaged after altered bytes. Order matters
 * within a test, since a load can leave a file that decides what the next load reports.
 */
#include "platform/navigation/nav_mesh_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "nav_test_map.h"
#include "platform/core/log.h"
#include "platform/navigation/nav_tile_format.h"
#include "support/test_world.h"

namespace tov::navtest {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened reads as an empty vector, with no error raised.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncation matters here: without it a shorter, cut-down version would keep the tail of the old
// file. The stream closes on return, so a load that follows sees the finished bytes.
void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Same answers as `expected` to the questions the game asks of a mesh.
void ExpectSameMesh(const NavMesh& expected, const NavMesh& actual) {
  EXPECT_EQ(actual.PolygonCount(), expected.PolygonCount());
  EXPECT_EQ(actual.Triangles(), expected.Triangles());
  EXPECT_EQ(actual.Agent().radius, expected.Agent().radius);
  for (const auto& [from, to] : {std::pair{glm::vec3(0, 0, -5), glm::vec3(0, 0, 5)},
                                 std::pair{glm::vec3(-12, 0, 12), glm::vec3(12, 0, -12)}}) {
    // Corners are compared exactly, not within a tolerance, so a restored mesh must give the same
    // floats as the built one. The first pair has to go round through the doorway.
    const NavPath a = expected.CalculatePath(from, to);
    const NavPath b = actual.CalculatePath(from, to);
    EXPECT_EQ(b.status, a.status);
    EXPECT_EQ(b.corners, a.corners);
  }
  EXPECT_FALSE(actual.IsReachable({0, 0, -5}, kRoomCenter));
}

struct NavMeshCacheTest : ::testing::Test {
  test::TestWorld world;
  NavMeshBuildInput input = MakeInput();
  // Built from world, so world must stay declared above it: members are initialised in declaration
  // order.
  std::string file = world.dataDir() + "/navmesh/test.navmesh";

  // Uses EXPECT because gtest's ASSERT cannot return from a function with a result. The caller may
  // therefore receive null and should not rely on this check to stop the test.
  std::unique_ptr<NavMesh> Load(NavCacheSource* source, const NavMeshBuildInput& in) {
    std::string error;
    std::unique_ptr<NavMesh> mesh = BuildNavMeshCached(in, file, &error, source);
    EXPECT_TRUE(mesh) << error;
    return mesh;
  }
  // For steps where just the source counts. The mesh is dropped, but the load still has its effect
  // on the file.
  NavCacheSource LoadSource(const NavMeshBuildInput& in) {
    NavCacheSource source{};
    Load(&source, in);
    return source;
  }
};

TEST_F(NavMeshCacheTest, BytesGiveBackTheSameMesh) {
  const std::unique_ptr<NavMesh> built = NavMesh::Build(input);
  ASSERT_TRUE(built);
  std::string error;
  const std::unique_ptr<NavMesh> read = NavMesh::FromBytes(built->ToBytes(), &error);
  ASSERT_TRUE(read) << error;
  ExpectSameMesh(*built, *read);
}

// Each case damages a fresh copy of good bytes in one way. Refusal means a null mesh together with
// a non-empty reason.
TEST_F(NavMeshCacheTest, BytesThatAreNotAWholeMeshAreRefused) {
  const Bytes good = NavMesh::Build(input)->ToBytes();
  // The agent settings come first, then Detour's tile header.
  constexpr std::size_t agent = sizeof(NavAgentSettings);
  const struct {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }},
      {"cut short", [](Bytes& b) { b.resize(b.size() - 40); }},
      {"a byte more", [](Bytes& b) { b.push_back(0); }},
      {"not Detour's magic", [](Bytes& b) { b[agent] ^= 0xFF; }},
      // The header's vertex count (after magic, version, x, y, layer, userId, polyCount).
      {"a count in the header grown", [](Bytes& b) { b[agent + 7 * 4] += 1; }},
      // The length still matches, but the first polygon's first corner is past the verts.
      {"an index outside the tile",
       [](Bytes& b) {
         // The view points into b itself, so subtracting b.data() from the field's address gives
         // its byte offset. Setting both bytes of the 16-bit index to 0xFF makes it 65535 while
         // the length stays the same.
         const NavTileView tile = NavTileArrays(b.data() + agent);
         const auto at = reinterpret_cast<const std::uint8_t*>(&tile.polys[0].verts[0]) - b.data();
         b[at] = b[at + 1] = 0xFF;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = good;
    c.damage(bytes);
    std::string error;
    EXPECT_EQ(NavMesh::FromBytes(bytes, &error), nullptr);
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(NavMeshCacheTest, BuiltOnceThenReadFromTheFile) {
  // Built without the cache, so the mesh read from the file is compared with an independent result
  // and not with the one that was saved.
  const std::unique_ptr<NavMesh> reference = NavMesh::Build(input);
  NavCacheSource source{};
  const std::unique_ptr<NavMesh> first = Load(&source, input);
  EXPECT_EQ(source, NavCacheSource::Built);
  ASSERT_TRUE(fs::exists(file));
  const std::unique_ptr<NavMesh> second = Load(&source, input);
  EXPECT_EQ(source, NavCacheSource::Read);
  ExpectSameMesh(*reference, *second);
  // Nothing is left beside the file.
  EXPECT_EQ(
      std::distance(fs::directory_iterator(fs::path(file).parent_path()), fs::directory_iterator()),
      1);
}

// Each case changes one thing and then follows the file through four loads: Built for the
// original, Stale for the changed input, Read for the changed input again, Stale for the original.
TEST_F(NavMeshCacheTest, AChangedInputOrSettingBuildsAgainAndKeepsTheNewMesh) {
  const struct {
    const char* what;
    std::function<void(NavMeshBuildInput&)> change;
  } cases[] = {
      {"an obstacle moved", [](NavMeshBuildInput& in) { in.obstacleBoxes[0].center.x += 0.5f; }},
      {"a floor vertex moved", [](NavMeshBuildInput& in) { in.floors[0].vertices[0].x -= 1.0f; }},
      {"an obstacle added",
       [](NavMeshBuildInput& in) {
         in.obstacleBoxes.push_back({{5, 1, 10}, {1, 1, 1}, 0});
       }},
      {"cell size", [](NavMeshBuildInput& in) { in.cellSize = 0.25f; }},
      {"cell height", [](NavMeshBuildInput& in) { in.cellHeight = 0.05f; }},
      {"agent radius", [](NavMeshBuildInput& in) { in.agent.radius = 0.4f; }},
      {"agent climb", [](NavMeshBuildInput& in) { in.agent.maxClimb = 0.2f; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case without a file. Removing a missing file is not an error, which covers the
    // first case.
    fs::remove(file);
    ASSERT_EQ(LoadSource(input), NavCacheSource::Built);
    NavMeshBuildInput changed = input;
    c.change(changed);
    // The key must differ for each change listed, because equal keys would leave no way to tell
    // the two inputs apart by key.
    EXPECT_NE(NavBuildKey(changed), NavBuildKey(input));
    NavCacheSource source{};
    const std::unique_ptr<NavMesh> mesh = Load(&source, changed);
    EXPECT_EQ(source, NavCacheSource::Stale);
    // Guards against reporting Stale yet returning the old mesh.
    ExpectSameMesh(*NavMesh::Build(changed), *mesh);
    EXPECT_EQ(LoadSource(changed), NavCacheSource::Read);
    // The path holds one mesh at a time: saving the changed one replaced the original, so going
    // back counts as a change too.
    EXPECT_EQ(LoadSource(input), NavCacheSource::Stale);
  }
}

// Unlike a stale file, a damaged one must also leave a log message. The caller still gets a full
// mesh, and the rewritten file must be readable on the next load.
TEST_F(NavMeshCacheTest, ADamagedFileIsIgnoredLoggedAndWrittenAgain) {
  ASSERT_EQ(LoadSource(input), NavCacheSource::Built);
  const Bytes good = ReadFile(file);
  const struct {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }},
      {"cut in the header", [](Bytes& b) { b.resize(20); }},
      {"cut in the mesh", [](Bytes& b) { b.resize(b.size() / 2); }},
      {"a mesh byte changed", [](Bytes& b) { b[b.size() - 100] ^= 0x5A; }},
      {"not ours", [](Bytes& b) { b.assign(b.size(), 'x'); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = good;
    c.damage(bytes);
    WriteFile(file, bytes);
    // Cleared in each round, or the message from an earlier case would satisfy the check below.
    Debug::ClearBuffer();
    NavCacheSource source{};
    const std::unique_ptr<NavMesh> mesh = Load(&source, input);
    EXPECT_EQ(source, NavCacheSource::Damaged);
    EXPECT_TRUE(Debug::Contains("is damaged; building the mesh again"));
    ExpectSameMesh(*NavMesh::Build(input), *mesh);
    EXPECT_EQ(LoadSource(input), NavCacheSource::Read);
  }
}

TEST_F(NavMeshCacheTest, AFileThatCannotBeWrittenStillGivesTheMesh) {
  // A plain file where the folder should be.
  const std::string blocked = world.dataDir() + "/blocked";
  WriteFile(blocked, {1, 2, 3});
  // Load reads this member at call time, so later loads use the blocked path. Its parent is a
  // file, so no folder can be made there.
  file = blocked + "/test.navmesh";
  Debug::ClearBuffer();
  NavCacheSource source{};
  const std::unique_ptr<NavMesh> mesh = Load(&source, input);
  EXPECT_EQ(source, NavCacheSource::Built);
  ASSERT_TRUE(mesh);
  EXPECT_TRUE(Debug::Contains("Could not write the file"));
  // Built again, not Read or Damaged: the failed write left nothing to load.
  EXPECT_EQ(LoadSource(input), NavCacheSource::Built);
}

}  // namespace
}  // namespace tov::navtest
