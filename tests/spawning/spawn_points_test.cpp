/*
 * Checks the registry that hands out places for coins, diamonds, agents and the reward box. Most
 * tests build a TestWorld and then a PointsLevel, in that order because the world's constructor
 * resets the engine state the level's objects live in. They draw points through the registry and
 * compare them with the waypoints put in, the lists of points already given, and the log. The last
 * test does the same over a level read from a map file.
 */
#include "spawning/spawn_points.h"

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "content/level/level_builder.h"
#include "content/level/map_parser.h"
#include "content/templates/templates.h"
#include "platform/core/engine.h"
#include "support/test_world.h"

namespace tov {
namespace {

using Position = std::tuple<float, float, float>;
// A glm vector has no ordering, so a tuple stands in for it inside std::set. The comparison is
// exact, which suits positions that are expected back unchanged.
Position Key(const glm::vec3& p) { return {p.x, p.y, p.z}; }

// A level tree as the map loader lays it out: agent points with their routes, and one
// waypoint group for each of coins and diamonds, every point at its own position.
struct PointsLevel {
  GameObject* root = nullptr;
  SpawnPoints* points = nullptr;

  PointsLevel(int agents, int coins, int diamonds) {
    ConstructionScope scope;
    root = CreateGameObject("Level");
    GameObject* enemies = CreateGameObject("enemyPointsContainer", root->transform());
    for (int i = 0; i < agents; ++i) {
      GameObject* point = CreateGameObject("EnemyPoint " + std::to_string(i), enemies->transform());
      point->AddComponent<WaypointGroup>()->waypoints = {{{float(i), 0.0f, 0.0f}},
                                                         {{float(i), 0.0f, 5.0f}}};
    }
    // Coins lie at height 1 and diamonds at height 2, so no position belongs to both kinds and a
    // draw from the wrong group shows up in the comparisons.
    Group("coinPointsContainer", coins, 1.0f);
    Group("diamondPointsContainer", diamonds, 2.0f);
    // Added last, when the containers already hold their points, because the registry takes its
    // totals at creation.
    templates::AddSpawnPoints(*root);
    points = root->GetComponent<SpawnPoints>();
  }

  // Point i lies at (i, y, -i), so index 2 of the coins is at (2, 1, -2) and no two points of a
  // group coincide. A count of 0 still creates the container, with an empty list.
  void Group(const char* name, int count, float y) {
    auto* group = CreateGameObject(name, root->transform())->AddComponent<WaypointGroup>();
    for (int i = 0; i < count; ++i) group->waypoints.push_back({{float(i), y, float(-i)}});
  }
  // Works for the coin and diamond containers only: the enemy container has no WaypointGroup of
  // its own, its children do. The name is not checked, and the reference points at the live list
  // in the level.
  const std::vector<Waypoint>& Waypoints(const char* name) const {
    return root->transform()->Find(name)->gameObject()->GetComponent<WaypointGroup>()->waypoints;
  }
};

TEST(SpawnPoints, CountsItsPointsWhenCreatedAndRegisters) {
  test::TestWorld world;
  PointsLevel level(6, 60, 9);
  ASSERT_NE(level.points, nullptr);
  EXPECT_EQ(SpawnPoints::instance.get(), level.points);
  EXPECT_EQ(level.points->TotalAgentPoints(), 6);
  EXPECT_EQ(level.points->TotalCoinPoints(), 60);
  EXPECT_EQ(level.points->TotalDiamondPoints(), 9);

  // The totals are the counts at creation; GetTotalAmount counts again on every call.
  CreateGameObject("EnemyPoint 6", level.root->transform()->Find("enemyPointsContainer"));
  EXPECT_EQ(level.points->TotalAgentPoints(), 6);
  // The object just added has no WaypointGroup, so agent points are counted as children of the
  // container, not as routes.
  EXPECT_EQ(level.points->GetTotalAmount(SpawnOptions::Agent), 7);
  EXPECT_EQ(level.points->GetTotalAmount(SpawnOptions::Coin), 60);
  EXPECT_EQ(level.points->GetTotalAmount(SpawnOptions::Diamond), 9);
  // A value that matches none of the kinds above has to give 0.
  EXPECT_EQ(level.points->GetTotalAmount(static_cast<SpawnOptions>(5)), 0);
}

TEST(SpawnPoints, HandsOutEveryPointOnceBeforeAnyRepeats) {
  struct Case {
    SpawnOptions option;
    const char* container;
    int count;
  };
  const Case cases[] = {{SpawnOptions::Coin, "coinPointsContainer", 1},
                        {SpawnOptions::Coin, "coinPointsContainer", 60},
                        {SpawnOptions::Diamond, "diamondPointsContainer", 9}};
  for (const Case& c : cases) {
    // The draw order depends on the seed, so one seed could hide a repeat by luck; three make that
    // less likely.
    for (std::uint64_t seed : {1u, 77u, 4242u}) {
      SCOPED_TRACE(std::string(c.container) + " x" + std::to_string(c.count) + " seed " +
                   std::to_string(seed));
      test::TestWorld world(seed);
      PointsLevel level(3, c.count, c.count);
      std::set<Position> expected;
      for (const Waypoint& w : level.Waypoints(c.container)) expected.insert(Key(w.position));
      std::set<Position> seen;
      for (int i = 0; i < c.count; ++i) seen.insert(Key(level.points->GetSpawnPoint(c.option)));
      // With 60 points and 60 draws, a single repeat would leave at most 59 positions in the set,
      // so equality proves that each point came out once.
      EXPECT_EQ(seen, expected);
      const auto& list = c.option == SpawnOptions::Coin ? level.points->spawnedCoinsList
                                                        : level.points->spawnedDiamondsList;
      EXPECT_EQ(list.size(), static_cast<std::size_t>(c.count));
    }
  }
}

TEST(SpawnPoints, CoinAndDiamondPointsAreHandedOutSeparately) {
  test::TestWorld world;
  PointsLevel level(1, 2, 2);
  level.points->GetSpawnPoint(SpawnOptions::Coin);
  level.points->GetSpawnPoint(SpawnOptions::Coin);
  // Both coin points are out; the diamonds' own points are all still free.
  const size_t lines = Debug::LineCount();
  level.points->GetSpawnPoint(SpawnOptions::Diamond);
  level.points->GetSpawnPoint(SpawnOptions::Diamond);
  // A draw from a used-up kind writes a log line, so an unchanged count shows that the diamonds
  // did not run into the coins' record.
  EXPECT_EQ(Debug::LineCount(), lines);
  EXPECT_EQ(level.points->spawnedDiamondsList.size(), 2u);
}

TEST(SpawnPoints, AgentPointsAreDistinctChildren) {
  test::TestWorld world(9);
  PointsLevel level(6, 0, 0);
  Transform* container = level.root->transform()->Find("enemyPointsContainer");
  std::set<Transform*> seen;
  for (int i = 0; i < 6; ++i) {
    Transform* point = level.points->GetAgentSpawnPoint();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->parent(), container);
    seen.insert(point);
  }
  // The set compares pointers, so six entries after six draws mean six different children.
  EXPECT_EQ(seen.size(), 6u);
}

// When every point of a kind is out, the draw must end: it hands out a used point and
// says so in the log, without recording it twice.
TEST(SpawnPoints, ExhaustedPointsHandOutAUsedOneAndLogIt) {
  test::TestWorld world;
  // TestWorld does not empty the log buffer, and lines left by an earlier test could otherwise
  // satisfy the Contains checks below.
  Debug::ClearBuffer();
  PointsLevel level(2, 3, 2);
  // These loops use up all three kinds: 3 coins, 2 diamonds and 2 agents. Every later draw
  // therefore takes the exhausted path.
  for (int i = 0; i < 3; ++i) level.points->GetSpawnPoint(SpawnOptions::Coin);
  for (int i = 0; i < 2; ++i) level.points->GetSpawnPoint(SpawnOptions::Diamond);
  std::set<Transform*> agents;
  for (int i = 0; i < 2; ++i) agents.insert(level.points->GetAgentSpawnPoint());

  std::set<Position> coins, diamonds;
  for (const Waypoint& w : level.Waypoints("coinPointsContainer")) coins.insert(Key(w.position));
  for (const Waypoint& w : level.Waypoints("diamondPointsContainer"))
    diamonds.insert(Key(w.position));

  for (int round = 0; round < 3; ++round) {
    size_t lines = Debug::LineCount();
    EXPECT_TRUE(coins.count(Key(level.points->GetSpawnPoint(SpawnOptions::Coin))));
    EXPECT_TRUE(Debug::Contains("Every coin point is already taken"));
    // From the second round on, Contains would be satisfied by the first round's message, so the
    // line count is what proves that this draw logged exactly once.
    EXPECT_EQ(Debug::LineCount(), lines + 1);

    lines = Debug::LineCount();
    EXPECT_TRUE(diamonds.count(Key(level.points->GetSpawnPoint(SpawnOptions::Diamond))));
    EXPECT_TRUE(Debug::Contains("Every diamond point is already taken"));
    EXPECT_EQ(Debug::LineCount(), lines + 1);

    lines = Debug::LineCount();
    EXPECT_TRUE(agents.count(level.points->GetAgentSpawnPoint()));
    EXPECT_TRUE(Debug::Contains("Every agent point is already taken"));
    EXPECT_EQ(Debug::LineCount(), lines + 1);
  }
  // Six coin draws have been made by now, three of them after the points ran out, and the record
  // still holds three.
  EXPECT_EQ(level.points->spawnedCoinsList.size(), 3u);
  EXPECT_EQ(level.points->spawnedDiamondsList.size(), 2u);
  EXPECT_EQ(level.points->spawnedEnemiesList.size(), 2u);
}

TEST(SpawnPoints, NoPointsAtAllGiveNothingAndLog) {
  test::TestWorld world;
  Debug::ClearBuffer();
  PointsLevel level(0, 0, 0);
  // Positions come back as values and have no null, so the zero vector stands for nothing here,
  // while the agent and box draws return a null pointer.
  EXPECT_EQ(level.points->GetSpawnPoint(SpawnOptions::Coin), glm::vec3(0.0f));
  EXPECT_EQ(level.points->GetSpawnPoint(SpawnOptions::Diamond), glm::vec3(0.0f));
  EXPECT_EQ(level.points->GetAgentSpawnPoint(), nullptr);
  EXPECT_EQ(level.points->GetBoxSpawnPoint(), nullptr);
  EXPECT_TRUE(Debug::Contains("There are no coin points to hand out"));
  EXPECT_TRUE(Debug::Contains("There are no agent points for the reward box"));
  EXPECT_TRUE(level.points->spawnedCoinsList.empty());
}

TEST(SpawnPoints, BoxPointsMayRepeatAnEnemyPointAndKeepNoRecord) {
  test::TestWorld world;
  Debug::ClearBuffer();
  PointsLevel single(1, 0, 0);
  Transform* enemyPoint = single.points->GetAgentSpawnPoint();
  // The only agent point is already recorded as taken, yet the box draw returns it, and the record
  // stays at one entry.
  EXPECT_EQ(single.points->GetBoxSpawnPoint(), enemyPoint);
  EXPECT_EQ(single.points->spawnedEnemiesList.size(), 1u);

  // Box draws leave every agent point free for the enemies.
  PointsLevel pair(2, 0, 0);
  // Ten draws from two points would use both up if box draws were recorded, and the agent draws
  // below would then log that the points are taken.
  for (int i = 0; i < 10; ++i) pair.points->GetBoxSpawnPoint();
  EXPECT_TRUE(pair.points->spawnedEnemiesList.empty());
  Transform* first = pair.points->GetAgentSpawnPoint();
  Transform* second = pair.points->GetAgentSpawnPoint();
  EXPECT_NE(first, second);
  EXPECT_FALSE(Debug::Contains("already taken"));
}

// The registry over a real map: its totals are the map file's point counts.
TEST(SpawnPoints, ReadsTheMapLevelsContainers) {
  test::TestWorld world;
  level::PrepareResult prepared = level::PrepareLevelFile(level::LevelPath("Mall"));
  // Stops here with the parser's first error, since everything below reads through prepared.level.
  ASSERT_TRUE(prepared.level) << (prepared.errors.empty() ? "" : prepared.errors.front());
  GameObject* copy = Instantiate(templates::WithSpawnPoints(level::LevelPrefab(prepared.level)));
  ASSERT_NE(copy, nullptr);
  auto* points = copy->GetComponent<SpawnPoints>();
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(SpawnPoints::instance.get(), points);
  const level::MapData& map = prepared.level->map;
  EXPECT_EQ(points->TotalAgentPoints(), static_cast<int>(map.enemyPoints.size()));
  EXPECT_EQ(points->TotalCoinPoints(), static_cast<int>(map.coinPoints.size()));
  EXPECT_EQ(points->TotalDiamondPoints(), static_cast<int>(map.diamondPoints.size()));
  // Without this, a map with no coins would pass the comparison above as 0 == 0, and the draw
  // below would have nothing to give.
  EXPECT_GT(points->TotalCoinPoints(), 0);
  const glm::vec3 handedOut = points->GetSpawnPoint(SpawnOptions::Coin);
  ASSERT_EQ(points->spawnedCoinsList.size(), 1u);
  // The record holds indexes, not positions: an entry of 4 means that map.coinPoints[4] was handed
  // out. This also needs the container to keep the order of the map file.
  EXPECT_EQ(handedOut, map.coinPoints[points->spawnedCoinsList.front()]);
}

}  // namespace
}  // namespace tov
