// A whole match through the automation driver, as a tester would play it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "content/gameplay/gameplay_scene.h"
#include "content/level/map_parser.h"
#include "driver_wiring.h"
#include "frontend/sound_manager.h"
#include "gameplay_drive.h"
#include "match/enums.h"
#include "match/game_manager.h"
#include "match/mode_manager.h"
#include "platform/automation/driver.h"
#include "platform/core/engine.h"
#include "platform/navigation/navigation.h"
#include "platform/prefs/prefs.h"
#include "platform/services/services.h"
#include "support/test_world.h"

namespace tov {
namespace {

using Json = Driver::Json;
using test::GameplayDrive;

// The number that follows `label` in the goals text.
int GoalNumber(const std::string& goals, const std::string& label) {
  const std::size_t at = goals.find(label);
  if (at == std::string::npos) return -1;
  return std::stoi(goals.substr(at + label.size()));
}
constexpr const char* kCoinsGoal = "Goal # 1 : Collect Coins ";
constexpr const char* kDiamondsGoal = "Goal # 2 : Collect Diamonds ";

TEST_F(GameplayDrive, PlayPauseEndOnTimeRestartAndGoHome) {
  Send({{"cmd", "prefs_set"}, {"key", "PlayerName"}, {"string", "Sam"}});
  SceneManager::LoadScene("Gameplay");
  Step(1);
  ASSERT_EQ(Scene(), "Gameplay");

  // Goals before the start, the world held.
  Step(20);
  EXPECT_TRUE(Active("instructionsPanel"));
  EXPECT_FALSE(Active("gameplayUI"));
  const std::string goals = Text("infoText");
  EXPECT_EQ(goals.rfind("Hi Sam !\n\n\n   Goal # 1 : Collect Coins ", 0), 0u) << goals;
  EXPECT_NE(goals.find("\n   Goal # 2 : Collect Diamonds "), std::string::npos);
  EXPECT_NE(goals.find("\n   Goal # 3 : Stay Hidden from enemies for "), std::string::npos);
  EXPECT_EQ(goals.substr(goals.size() - 9), " Minutes\n");
  EXPECT_EQ(Text("timerText"), "00 : 00");
  EXPECT_EQ(Find("Main Camera")["found"], true);
  EXPECT_EQ(Find("Toast")["found"], true);

  // Start: the clock runs.
  EXPECT_TRUE(Click({{"name", "LetsStartTheGame"}}));
  // The player hides as the bench south of the fountain and keeps still, out of the
  // enemies' search, so that the clock decides the match.
  Send({{"cmd", "move"}, {"name", "Player"}, {"position", {0.0, 1.02, -7.0}}});
  Step(15);
  Send({{"cmd", "key"}, {"key", "e"}, {"state", "tap"}});
  Step(15);
  EXPECT_EQ(Find("Player")["layer"], "IgnoreRaycast");
  EXPECT_TRUE(Active("gameplayUI"));
  EXPECT_FALSE(Active("instructionsPanel"));
  EXPECT_EQ(Find("coinsProgress")["fillAmount"], 0.0);
  EXPECT_EQ(Find("diamondProgress")["fillAmount"], 0.0);
  Step(120);
  EXPECT_EQ(Text("timerText"), "00 : 02");
  ASSERT_FALSE(Progressions().empty());
  EXPECT_EQ(Progressions()[0],
            (Json{{"kind", "progression"}, {"status", "Start"}, {"name", "LevelSeek"}}));

  // Pause holds the clock; resume lets it run on.
  EXPECT_TRUE(Click({{"name", "PauseGame(true)"}}));
  Step(120);
  EXPECT_EQ(Send({{"cmd", "scene"}})["timeScale"], 0.0);
  EXPECT_TRUE(Active("pausePanel"));
  EXPECT_EQ(Text("timerText"), "00 : 02");
  EXPECT_TRUE(Click({{"name", "PauseGame(false)"}}));
  Step(30);
  EXPECT_FALSE(Active("pausePanel"));
  EXPECT_EQ(Send({{"cmd", "scene"}})["timeScale"], 1.0);

  // The match ends when the clock reaches the time goal.
  for (int chunk = 0; chunk < 60 && !Active("gameEndPanel"); ++chunk) Step(600);
  ASSERT_TRUE(Active("gameEndPanel"));
  const std::string minutes = Text("targetTime");
  ASSERT_FALSE(minutes.empty());
  const std::string shown = Text("timerText");
  EXPECT_EQ(shown, (std::stoi(minutes) < 10 ? "0" : "") + minutes + " : 00");
  EXPECT_EQ(Text("userTime"), shown);
  EXPECT_EQ(Text("targetCoins"), std::to_string(GoalNumber(goals, kCoinsGoal)));
  EXPECT_EQ(Text("targetDiamonds"), std::to_string(GoalNumber(goals, kDiamondsGoal)));
  EXPECT_EQ(Text("userCoins"), "0");
  EXPECT_EQ(Text("userDiamonds"), "0");
  Step(60);
  EXPECT_EQ(Text("timerText"), shown);  // the clock stopped with the match
  // Nothing was collected, so reaching the time goal lost the match.
  EXPECT_EQ(Progressions().back(),
            (Json{{"kind", "progression"}, {"status", "Fail"}, {"name", "LevelSeek"}}));
  EXPECT_FALSE(Active("vicotryImage"));
  EXPECT_TRUE(Active("loseImage"));
  EXPECT_FALSE(Active("particleSystem"));
  EXPECT_FALSE(Events("ad").empty());
  EXPECT_EQ(Events("ad").back()["type"], "interstitial");

  // Restart: the same match again.
  EXPECT_TRUE(Click({{"path", "Canvas/gameEndPanel/Content/RestartGame"}}));
  Step(1);
  EXPECT_EQ(Scene(), "Gameplay");
  Step(20);
  EXPECT_TRUE(Active("instructionsPanel"));
  EXPECT_FALSE(Active("gameEndPanel"));
  EXPECT_EQ(Text("timerText"), "00 : 00");
  EXPECT_EQ(Text("infoText"), goals);
  EXPECT_EQ(FindObjectsOfType<GameManager>().size(), 1u);
  EXPECT_EQ(FindObjectsOfType<SoundManager>().size(), 1u);
  EXPECT_EQ(FindObjectsOfType<SoundManager>()[0], SoundManager::instance.get());
  const auto designs = Events("design");
  ASSERT_EQ(designs.size(), 1u);
  EXPECT_EQ(designs[0]["name"].get<std::string>().substr(0, 8), "Tovrane:");
  EXPECT_EQ(GameManager::selectedMap, Maps::Mall);
  EXPECT_EQ(ModeManager::gameMode, GameMode::Seek);
  EXPECT_EQ(ModeManager::difficultyLevel, DifficultyLevel::Medium);

  // Home from the pause panel: the match is reported failed, then an advert is asked for.
  EXPECT_TRUE(Click({{"name", "LetsStartTheGame"}}));
  Step(30);
  EXPECT_TRUE(Click({{"name", "PauseGame(true)"}}));
  Step(30);
  const std::size_t before = EventsNext();
  EXPECT_TRUE(Click({{"path", "Canvas/pausePanel/Content/GoToHome"}}));
  const std::vector<Json> after = ServiceCallsSince(before);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], (Json{{"kind", "progression"}, {"status", "Fail"}, {"name", "LevelSeek"}}));
  EXPECT_EQ(after[1]["type"], "interstitial");
  Step(1);
  EXPECT_EQ(Scene(), "Home Scene");
  EXPECT_FALSE(Find("GameManager")["found"].get<bool>());

  // And back into a match through the menu.
  Step(20);
  EXPECT_TRUE(Click({{"name", "PlayButton"}}));
  Step(20);
  EXPECT_TRUE(Click({{"path", "Canvas/mapSelectionPanel/Content/Cards/Mall/ModeSelection(true)"}}));
  Step(20);
  EXPECT_TRUE(Click({{"name", "Seek"}}));
  // The level is prepared afresh on the loading thread: slow in an unoptimised build.
  for (int i = 0; i < 6000 && Scene() != "Gameplay"; ++i) Step(1);
  EXPECT_EQ(Scene(), "Gameplay");
}

// The level's navmesh is built once and kept in the data folder; it is the active mesh while
// the level lives, and a kept copy that was damaged is ignored and built again.
TEST_F(GameplayDrive, TheLevelsNavmeshIsKeptAndLivesWithTheLevel) {
  const std::string kept = world.dataDir() + "/navmesh/Mall.navmesh";
  SceneManager::LoadScene("Gameplay");
  Step(1);
  ASSERT_EQ(Scene(), "Gameplay");
  ASSERT_TRUE(std::filesystem::exists(kept));
  const auto size = std::filesystem::file_size(kept);
  const Json surface = Find("Mall")["NavMeshSurface"];
  EXPECT_EQ(surface["active"], true) << surface.dump();
  const int polygons = surface["polygons"].get<int>();
  EXPECT_GT(polygons, 100);

  SceneManager::LoadScene(std::string(content::kHomeScene));
  Step(1);
  EXPECT_EQ(Navigation::ActiveMesh(), nullptr) << "the mesh went with its level";

  std::filesystem::resize_file(kept, size / 3);
  Debug::ClearBuffer();
  SceneManager::LoadScene("Gameplay");
  Step(1);
  EXPECT_TRUE(Debug::Contains("Mall.navmesh is damaged"));
  EXPECT_EQ(Find("Mall")["NavMeshSurface"]["polygons"], polygons);
  EXPECT_EQ(std::filesystem::file_size(kept), size);
}

// A level that yields no goal plays on the scene's own records: nothing to collect counts
// as met from the start, so the scene's one-minute time record ends the match won.
TEST_F(GameplayDrive, ALevelWithoutGoalsPlaysOnTheScenesRecords) {
  GameManager::selectedMap = Maps::PlayGround;  // no map file: no level, no spawn points
  SceneManager::LoadScene("Gameplay");
  Step(1);
  ASSERT_EQ(Scene(), "Gameplay");
  const std::string goals = Text("infoText");
  EXPECT_EQ(GoalNumber(goals, kCoinsGoal), 0) << goals;
  EXPECT_EQ(GoalNumber(goals, kDiamondsGoal), 0) << goals;

  Step(20);  // the instructions panel opens
  EXPECT_TRUE(Click({{"name", "LetsStartTheGame"}}));
  Step(59 * 60);
  EXPECT_FALSE(Active("gameEndPanel"));
  for (int i = 0; i < 120 && !Active("gameEndPanel"); ++i) Step(1);
  ASSERT_TRUE(Active("gameEndPanel"));
  EXPECT_TRUE(Active("vicotryImage"));
  EXPECT_FALSE(Active("loseImage"));
  EXPECT_EQ(Progressions().back(),
            (Json{{"kind", "progression"}, {"status", "Complete"}, {"name", "LevelSeek"}}));
  const std::pair<const char*, const char*> labels[] = {
      {"targetCoins", "0"},  {"userCoins", "0"},  {"targetDiamonds", "0"},
      {"userDiamonds", "0"}, {"targetTime", "1"}, {"userTime", "01 : 00"}};
  for (auto [name, text] : labels) EXPECT_EQ(Text(name), text) << name;
}

// Each map's level spawns as many coins, diamonds and enemies as the goals ask for, each
// once, named by index, and one reward box.
TEST_F(GameplayDrive, EachMapSpawnsWhatItsGoalsAskFor) {
  struct Row {
    Maps map;
    DifficultyLevel difficulty;
    int divisor;
  };
  const Row rows[] = {{Maps::Mall, DifficultyLevel::Hard, 1},
                      {Maps::Home, DifficultyLevel::Easy, 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(NameOf(row.map));
    const level::MapParseResult parsed = level::LoadMapFile(level::LevelPath(NameOf(row.map)));
    ASSERT_TRUE(parsed.ok());
    const int coins = static_cast<int>(parsed.map->coinPoints.size()) / row.divisor;
    const int diamonds = static_cast<int>(parsed.map->diamondPoints.size()) / row.divisor;
    const int enemies = static_cast<int>(parsed.map->enemyPoints.size()) / row.divisor;
    ASSERT_GT(enemies, 0);

    GameManager::selectedMap = row.map;
    ModeManager::difficultyLevel = row.difficulty;
    SceneManager::LoadScene("Gameplay");
    Step(1);
    ASSERT_EQ(Scene(), "Gameplay");
    const std::string goals = Text("infoText");
    EXPECT_EQ(GoalNumber(goals, kCoinsGoal), coins) << goals;
    EXPECT_EQ(GoalNumber(goals, kDiamondsGoal), diamonds) << goals;

    Step(coins + 2);
    EXPECT_TRUE(Exists(NameOf(row.map)));
    for (int i = 0; i < coins; ++i) EXPECT_TRUE(Exists("Coin : " + std::to_string(i))) << i;
    EXPECT_FALSE(Exists("Coin : " + std::to_string(coins)));
    for (int i = 0; i < diamonds; ++i) EXPECT_TRUE(Exists("Diamond : " + std::to_string(i))) << i;
    EXPECT_FALSE(Exists("Diamond : " + std::to_string(diamonds)));
    const Json parent = Find("Enemies");
    ASSERT_EQ(parent["childCount"], enemies);
    for (int i = 0; i < enemies; ++i)
      EXPECT_EQ(parent["children"][i], "Enemy : " + std::to_string(i));
    EXPECT_EQ(Find("Coin : 0")["layer"], "Pickups");
    EXPECT_EQ(Find("Enemy : 0")["layer"], "Enemies");
    EXPECT_EQ(Find("Reward Box")["layer"], "Pickups");

    int boxes = 0;
    for (GameObject* go : World::Get().HierarchyOrder()) boxes += go->name == "Reward Box";
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(FindObjectsOfType<SoundManager>().size(), 1u);
  }
}

// A CoinCollection match won by walking the player onto every coin and diamond the goals
// ask for: the wallet pays each, the goals fill, and the end is a win with its event and
// advert.
TEST_F(GameplayDrive, ACoinCollectionMatchIsWonByWalkingOntoThePickups) {
  ModeManager::gameMode = GameMode::CoinCollection;
  ModeManager::difficultyLevel = DifficultyLevel::Easy;
  SceneManager::LoadScene("Gameplay");
  Step(1);
  ASSERT_EQ(Scene(), "Gameplay");
  const std::string goals = Text("infoText");
  const int coins = GoalNumber(goals, kCoinsGoal), diamonds = GoalNumber(goals, kDiamondsGoal);
  ASSERT_GT(coins, 0) << goals;
  ASSERT_GT(diamonds, 0) << goals;
  Step(20);
  EXPECT_TRUE(Click({{"name", "LetsStartTheGame"}}));
  Step(10);
  const Json wallet = Find("CurrencyManager")["CurrencyManager"];
  EXPECT_EQ(wallet["Coins"], 200);
  EXPECT_EQ(wallet["Diamonds"], 20);
  EXPECT_EQ(wallet["coinText"], "Canvas/gameplayUI/Content/Wallet/coinText");
  EXPECT_EQ(Text("coinText"), "200");

  ASSERT_TRUE(Exists("Player"));
  for (int i = 0; i < coins; ++i) Collect("Coin : " + std::to_string(i), "Coin");
  for (int i = 0; i + 1 < diamonds; ++i) Collect("Diamond : " + std::to_string(i), "Diamond");
  EXPECT_FALSE(Active("gameEndPanel"));
  EXPECT_EQ(Find("coinsProgress")["fillAmount"], 1.0);
  Collect("Diamond : " + std::to_string(diamonds - 1), "Diamond");

  Step(90);
  ASSERT_TRUE(Active("gameEndPanel"));
  EXPECT_TRUE(Active("vicotryImage"));
  EXPECT_FALSE(Active("loseImage"));
  EXPECT_EQ(Text("userCoins"), std::to_string(coins));
  EXPECT_EQ(Text("userDiamonds"), std::to_string(diamonds));
  EXPECT_EQ(
      Progressions().back(),
      (Json{{"kind", "progression"}, {"status", "Complete"}, {"name", "LevelCoinCollection"}}));
  ASSERT_FALSE(Events("ad").empty());
  EXPECT_EQ(Events("ad").back()["type"], "interstitial");
  // Every coin and diamond was paid, and shows on the wallet's card.
  const Json paid = Find("CurrencyManager")["CurrencyManager"];
  EXPECT_EQ(paid["Coins"], 200 + coins);
  EXPECT_EQ(paid["Diamonds"], 20 + diamonds);
  EXPECT_EQ(paid["unpaidCoins"], 0);
  EXPECT_EQ(Text("coinText"), std::to_string(200 + coins));
  EXPECT_EQ(Text("diamondText"), std::to_string(20 + diamonds));
  EXPECT_EQ(Send({{"cmd", "prefs"}, {"key", "Tovrane_Coins"}})["int"], 200 + coins);
}

}  // namespace
}  // namespace tov
