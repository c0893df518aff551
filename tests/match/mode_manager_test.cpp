/*
 * Checks how the match set-up turns a mode, a difficulty and the level's spawn points into
 * amounts, and that the goals text, the game manager's objectives and the spawner's counts agree
 * on them. The fixture tests set the static mode and difficulty, build a ModeManager and read the
 * results once its construction scope has closed, without stepping the world. AmountsFor is also
 * checked alone, since it needs only the point totals and the difficulty. The statics outlive a
 * test, so the fixture puts them back.
 */
#include "match/mode_manager.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "economy/pref_keys.h"
#include "enemies/enemy_field_of_view.h"
#include "match_fixture.h"
#include "platform/navigation/waypoint_group.h"
#include "spawning/spawn_manager.h"
#include "spawning/spawn_points.h"

namespace tov {
namespace {

// Builds the complete text, so a change in spacing or line order fails too. The three goal lines
// appear even for amounts of 0.
std::string Goals(const std::string& name, int coins, int diamonds, int minutes) {
  return "Hi " + name + " !\n\n\n   Goal # 1 : Collect Coins " + std::to_string(coins) +
         "\n   Goal # 2 : Collect Diamonds " + std::to_string(diamonds) +
         "\n   Goal # 3 : Stay Hidden from enemies for " + std::to_string(minutes) + " Minutes\n";
}

// The set-up as the scene runs it: created after the game manager (and the level's
// registry and the spawner, when there are any), with the process-wide choices.
struct ModeManagerTest : ::testing::Test {
  test::MatchStage stage;
  GameManager& gm = *stage.manager;

  void SetUp() override {
    // With both objectives empty here, one found later must come from the set-up, and the 7 below
    // shows whether the time record was left alone.
    gm.coinObjective.reset();
    gm.diamondsObjective.reset();
    gm.timeObjective = Objective{0, 7};  // the scene's records
    gm.agentObjective = Objective{0, 0};
  }
  // The statics are set first because the set-up reads them as the scope closes. The scope also
  // holds the set-up back until infoText and gameManager are assigned.
  ModeManager* SetUpMatch(GameMode mode, DifficultyLevel difficulty) {
    ModeManager::gameMode = mode;
    ModeManager::difficultyLevel = difficulty;
    ConstructionScope scope;
    auto* setUp = CreateGameObject("ModeManager")->AddComponent<ModeManager>();
    setUp->infoText = CreateGameObject("infoText")->AddComponent<ui::Text>();
    setUp->gameManager = &gm;
    return setUp;
  }
  void TearDown() override {
    ModeManager::gameMode = GameMode::Hide;
    ModeManager::difficultyLevel = DifficultyLevel::Easy;
  }
};

TEST_F(ModeManagerTest, CloseDistanceByDifficultyAndWrongInputPlaysAsEasy) {
  const std::pair<int, float> cases[] = {{0, 4.0f}, {1, 5.0f}, {2, 6.0f}, {3, 4.0f}, {-1, 4.0f}};
  for (auto [difficulty, distance] : cases) {
    SCOPED_TRACE(difficulty);
    // 0, 3 and -1 all give a distance of 4, so the log and the distance are cleared for each case;
    // otherwise a leftover could pass for a fresh result.
    Debug::ClearBuffer();
    EnemyFieldOfView::maxDistance = 0;
    SetUpMatch(GameMode::Hide, static_cast<DifficultyLevel>(difficulty));
    EXPECT_EQ(EnemyFieldOfView::maxDistance, distance);
    EXPECT_EQ(Debug::Contains("Wrong Input"), difficulty < 0 || difficulty > 2);
  }
}

TEST_F(ModeManagerTest, GoalsTextUsesTheSavedNameOrTheDefault) {
  SetUpMatch(GameMode::Hide, DifficultyLevel::Easy);
  // No spawn points in this level: every amount is 0.
  EXPECT_EQ(test::MatchStage::TextOf("infoText"), Goals("Player Name", 0, 0, 0));

  Prefs::SetString(PrefKeys::kPlayerName, "Sam");
  // A second object named infoText now exists, so the text is read through the component instead
  // of by name.
  ModeManager* setUp = SetUpMatch(GameMode::CoinCollection, DifficultyLevel::Hard);
  EXPECT_EQ(setUp->infoText->text, Goals("Sam", 0, 0, 0));
  EXPECT_EQ(setUp->stringBuilder, setUp->infoText->text);
}

TEST_F(ModeManagerTest, ModeOutsideTheRangeShowsTheGreetingOnly) {
  Prefs::SetString(PrefKeys::kPlayerName, "Sam");
  // The mode only decides whether the goal lines are added; the distance comes from the difficulty
  // and is set regardless.
  ModeManager* setUp = SetUpMatch(static_cast<GameMode>(4), DifficultyLevel::Easy);
  EXPECT_EQ(setUp->infoText->text, "Hi Sam !\n\n\n");
  EXPECT_EQ(EnemyFieldOfView::maxDistance, 4.0f);  // the set-up still ran
}

TEST_F(ModeManagerTest, ObjectivesOnlyForAmountsAboveZero) {
  ModeManager* setUp = SetUpMatch(GameMode::Hide, DifficultyLevel::Easy);
  EXPECT_FALSE(gm.coinObjective);
  EXPECT_EQ(gm.timeObjective->requiredAmount, 7);  // a time of 0 keeps the scene's record

  gm.timeObjective = Objective{3, 9};
  // The arguments are coins, diamonds, minutes and agents. 4 makes a new coin record at 0 of 4, 0
  // makes no diamond record, -1 leaves the time record at 3 of 9, and 2 becomes the agents'
  // requirement.
  setUp->CreateObjectives(4, 0, -1, 2);
  ASSERT_TRUE(gm.coinObjective);
  EXPECT_EQ(gm.coinObjective->currentAmount, 0);
  EXPECT_EQ(gm.coinObjective->requiredAmount, 4);
  EXPECT_FALSE(gm.diamondsObjective);
  EXPECT_EQ(gm.timeObjective->currentAmount, 3);
  EXPECT_EQ(gm.timeObjective->requiredAmount, 9);
  EXPECT_EQ(gm.agentObjective->requiredAmount, 2);
}

TEST_F(ModeManagerTest, ASecondCallAppendsAnotherBlock) {
  ModeManager* setUp = SetUpMatch(GameMode::Seek, DifficultyLevel::Easy);
  // The set-up has already built the text once, and GetModeDetails appends to stringBuilder
  // without clearing it, so the first block is copied before the next call.
  const std::string once = setUp->stringBuilder;
  EXPECT_EQ(setUp->GetModeDetails(GameMode::Seek, DifficultyLevel::Easy), once + once);
}

struct AmountRow {
  ModeManager::PointTotals points;  // agents, coins, diamonds
  // A plain int, so that rows can hold values outside the enum's range.
  int difficulty;
  int coins, diamonds, minutes, enemies, closeDistance;
};

TEST(ModeManagerAmounts, TableAndWorkedExample) {
  // Easy divides each total by 3, Medium by 2 and Hard by 1, rounding down. Minutes are the
  // resulting coins divided by 12, not the coin points: on Medium 60 points give 30 coins and so 2
  // minutes, and 9 diamond points give 4.
  const AmountRow rows[] = {
      // The worked example: 6 enemy, 60 coin and 9 diamond points.
      {{6, 60, 9}, 0, 20, 3, 1, 2, 4},
      {{6, 60, 9}, 1, 30, 4, 2, 3, 5},
      {{6, 60, 9}, 2, 60, 9, 5, 6, 6},
      {{6, 60, 9}, 5, 20, 3, 1, 2, 4},  // outside the range: as Easy
      {{6, 60, 9}, -1, 20, 3, 1, 2, 4},
      {{6, 60, 9}, std::numeric_limits<int>::min(), 20, 3, 1, 2, 4},
      // A minute needs 12 coins; fewer points than the divisor give nothing.
      {{2, 35, 2}, 0, 11, 0, 0, 0, 4},
      {{2, 36, 2}, 0, 12, 0, 1, 0, 4},
      {{1, 23, 1}, 1, 11, 0, 0, 0, 5},
      {{1, 24, 1}, 1, 12, 0, 1, 0, 5},
      {{0, 0, 0}, 2, 0, 0, 0, 0, 6},
  };
  for (const AmountRow& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << row.points.coins << " coin points, difficulty " << row.difficulty);
    Debug::ClearBuffer();
    const auto a =
        ModeManager::AmountsFor(row.points, static_cast<DifficultyLevel>(row.difficulty));
    EXPECT_EQ(a.coins, row.coins);
    EXPECT_EQ(a.diamonds, row.diamonds);
    EXPECT_EQ(a.time, row.minutes);
    EXPECT_EQ(a.enemies, row.enemies);
    EXPECT_EQ(a.closeDistance, row.closeDistance);
    EXPECT_EQ(Debug::Contains("Wrong Input"), row.difficulty < 0 || row.difficulty > 2);
  }
}

// A level with the given numbers of enemy, coin and diamond points.
void BuildPoints(int enemies, int coins, int diamonds) {
  // One scope around everything lets the registry receive its three containers before the
  // components start up.
  ConstructionScope scope;
  GameObject* enemyPoints = CreateGameObject("Enemy Points");
  // Each enemy point is a group of its own with one waypoint, while all coins, like all diamonds,
  // share a single group. A total of 60 coins therefore has to come from counting waypoints, not
  // groups.
  for (int i = 0; i < enemies; ++i)
    CreateGameObject("Point", enemyPoints->transform())->AddComponent<WaypointGroup>()->waypoints =
        {Waypoint{{float(i), 0, 0}}};
  auto group = [](const char* name, int count) {
    GameObject* holder = CreateGameObject(name);
    auto* g = CreateGameObject("Group", holder->transform())->AddComponent<WaypointGroup>();
    for (int i = 0; i < count; ++i) g->waypoints.push_back({{float(i), 0, 5}});
    return holder;
  };
  GameObject* coinPoints = group("Coin Points", coins);
  GameObject* diamondPoints = group("Diamond Points", diamonds);
  auto* registry = CreateGameObject("SpawnPoints")->AddComponent<SpawnPoints>();
  registry->enemyPointsContainer = enemyPoints->transform();
  registry->coinPointsContainer = coinPoints->transform();
  registry->diamondPointsContainer = diamondPoints->transform();
  CreateGameObject("SpawnManager")->AddComponent<SpawnManager>();
}

struct WorkedExample {
  DifficultyLevel difficulty;
  int coins, diamonds, minutes, enemies;
};

TEST_F(ModeManagerTest, WorkedExampleForEveryDifficulty) {
  const WorkedExample rows[] = {
      {DifficultyLevel::Easy, 20, 3, 1, 2},
      {DifficultyLevel::Medium, 30, 4, 2, 3},
      {DifficultyLevel::Hard, 60, 9, 5, 6},
      {static_cast<DifficultyLevel>(7), 20, 3, 1, 2},
  };
  for (const WorkedExample& row : rows) {
    SCOPED_TRACE(ToInt(row.difficulty));
    // Each row gets its own stage. SetUpMatch does not fit here, because it wires in the fixture's
    // gm and not this stage's manager.
    test::MatchStage s;
    BuildPoints(6, 60, 9);
    Prefs::SetString(PrefKeys::kPlayerName, "Sam");
    ModeManager::gameMode = GameMode::DiamondCollection;
    ModeManager::difficultyLevel = row.difficulty;
    ModeManager* setUp = nullptr;
    {
      ConstructionScope scope;
      setUp = CreateGameObject("ModeManager")->AddComponent<ModeManager>();
      setUp->infoText = CreateGameObject("infoText")->AddComponent<ui::Text>();
      setUp->gameManager = s.manager;
    }
    EXPECT_EQ(setUp->infoText->text, Goals("Sam", row.coins, row.diamonds, row.minutes));
    EXPECT_EQ(s.manager->coinObjective->requiredAmount, row.coins);
    EXPECT_EQ(s.manager->diamondsObjective->requiredAmount, row.diamonds);
    EXPECT_EQ(s.manager->timeObjective->requiredAmount, row.minutes);
    EXPECT_EQ(SpawnManager::instance->coinCount, row.coins);
    EXPECT_EQ(SpawnManager::instance->diamondCount, row.diamonds);
    EXPECT_EQ(SpawnManager::instance->enemyCount, row.enemies);
  }
}

TEST_F(ModeManagerTest, FewCoinPointsGiveNoTimeGoalAndKeepTheScenesRecord) {
  BuildPoints(2, 35, 2);  // Easy: 11 coins, 0 diamonds, 0 minutes
  ModeManager* setUp = SetUpMatch(GameMode::Hide, DifficultyLevel::Easy);
  // 35 / 3 gives 11 coins, 11 / 12 gives 0 minutes and 2 / 3 gives 0 diamonds. The text prints the
  // zeros, but no objective is made or changed for them.
  EXPECT_EQ(setUp->infoText->text, Goals("Player Name", 11, 0, 0));
  EXPECT_EQ(gm.coinObjective->requiredAmount, 11);
  EXPECT_FALSE(gm.diamondsObjective);
  EXPECT_EQ(gm.timeObjective->requiredAmount, 7);
  EXPECT_EQ(gm.agentObjective->requiredAmount, 0);
}

}  // namespace
}  // namespace tov
