// The enemies through the automation driver, as a tester meets them: "find" on an enemy
// reports its Enemy component, on its child "view" the vision, on "Enemies" the manager.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gameplay_drive.h"
#include "match/enums.h"
#include "match/game_manager.h"
#include "match/mode_manager.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"

namespace tov {
namespace {

using Json = Driver::Json;

// A fresh fixture is built for each test, so the list starts empty; StartMatch appends to it and
// is meant to be called once per test. Its entries are full hierarchy paths, which FindPath needs.
struct EnemyDrive : test::GameplayDrive {
  std::vector<std::string> enemies;

  // Loads and starts a match on `map` at `difficulty`, and lists its enemies.
  void StartMatch(Maps map, DifficultyLevel difficulty) {
    // Both choices replace the defaults from SetUp and have to be in place before the scene loads;
    // the mode stays Seek.
    GameManager::selectedMap = map;
    ModeManager::difficultyLevel = difficulty;
    SceneManager::LoadScene("Gameplay");
    Step(1);
    ASSERT_EQ(Scene(), "Gameplay");
    // The instructions panel needs these frames to open before its start button can be clicked.
    Step(20);
    ASSERT_TRUE(Click({{"name", "LetsStartTheGame"}}));
    Step(1);
    const Json parent = Find("Enemies");
    for (const Json& name : parent["children"])
      enemies.push_back("Enemies/" + name.get<std::string>());
    // A failed ASSERT here leaves only StartMatch, not the calling test. The manager must report
    // as many entries for each of the two as there are enemies under it.
    ASSERT_EQ(parent["EnemyManager"]["ChangeState"], enemies.size());
    ASSERT_EQ(parent["EnemyManager"]["ChangeSpeed"], enemies.size());
  }
  Json EnemyOf(const std::string& path) { return FindPath(path)["Enemy"]; }
  Json ViewOf(const std::string& path) { return FindPath(path + "/view")["EnemyFieldOfView"]; }

  // The player of the scene, or a stand-in on the "Player" layer while the scene has none.
  std::string PlayerName() {
    if (!Exists("Player")) {
      GameObject* stand = CreateGameObject("Player");
      stand->layer = LayerMask::NameToLayer("Player");
      stand->tag = "Player";
      stand->AddComponent<SphereCollider>()->radius = 0.5f;
      stand->transform()->position({0.0f, -50.0f, 0.0f});
    }
    return "Player";
  }
  void Move(const std::string& name, glm::vec3 p) {
    Send({{"cmd", "move"}, {"name", name}, {"position", {p.x, p.y, p.z}}});
  }
};

glm::vec3 Vec(const Json& v) { return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()}; }
// Distance on the ground plane: (1, 5, 2) and (4, 0, 6) are 5 apart, whatever their heights.
float Flat(glm::vec3 a, glm::vec3 b) {
  return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

// Follows each enemy by its currentPointIndex: a change of index means that it has just reached
// the waypoint it was walking to.
TEST_F(EnemyDrive, OnHardMallEveryEnemyWalksItsWholeRouteInOrder) {
  StartMatch(Maps::Mall, DifficultyLevel::Hard);
  ASSERT_EQ(enemies.size(), 7u);
  PlayerName();
  HidePlayer();

  struct Walk {
    std::vector<glm::vec3> route;
    int walkingTo = 0;
    std::vector<int> reached;  // the waypoints it arrived at, in order
    bool done = false;
  };
  std::vector<Walk> walks(enemies.size());
  for (std::size_t e = 0; e < enemies.size(); ++e) {
    const Json enemy = EnemyOf(enemies[e]);
    for (const Json& p : enemy["wayPoints"]) walks[e].route.push_back(Vec(p));
    ASSERT_GE(walks[e].route.size(), 2u);
    // Standing on its first waypoint, heading for the second.
    EXPECT_LT(Flat(Vec(FindPath(enemies[e])["position"]), walks[e].route[0]), 0.3f) << enemies[e];
    walks[e].walkingTo = enemy["currentPointIndex"];
    EXPECT_EQ(walks[e].walkingTo, 1) << enemies[e];
    EXPECT_EQ(enemy["speed"], 4.0);
  }
  // At 60 frames a second this allows 100 seconds of play, sampled every third frame.
  for (int frame = 0; frame < 60 * 100; frame += 3) {
    Step(3);
    bool all = true;
    for (std::size_t e = 0; e < enemies.size(); ++e) {
      Walk& w = walks[e];
      if (w.done) continue;
      const Json reply = FindPath(enemies[e]);
      const int index = reply["Enemy"]["currentPointIndex"];
      EXPECT_NE(reply["Enemy"]["state"], "Chasing") << enemies[e];
      if (index != w.walkingTo) {
        // The sample may come up to three frames after the turn, in which an enemy at speed 4
        // covers 0.2 units; the tolerance has room for that.
        EXPECT_LT(Flat(Vec(reply["position"]), w.route[w.walkingTo]), 0.9f)
            << enemies[e] << " left waypoint " << w.walkingTo << " early";
        w.reached.push_back(w.walkingTo);
        w.walkingTo = index;
      }
      // Once round: 1, 2, ..., last, then 0 again.
      w.done = w.reached.size() == w.route.size();
      all = all && w.done;
    }
    // Finished walkers are skipped above and leave the flag true, so the loop ends once the last
    // one is round. If time runs out first, the order check below fails.
    if (all) break;
  }
  ASSERT_FALSE(Active("gameEndPanel"));
  for (std::size_t e = 0; e < enemies.size(); ++e) {
    std::vector<int> order;
    for (int i = 1; i < static_cast<int>(walks[e].route.size()); ++i) order.push_back(i);
    order.push_back(0);
    EXPECT_EQ(walks[e].reached, order) << enemies[e];
  }
}

TEST_F(EnemyDrive, APlayerInFrontOfAnEnemyTurnsItsConeRedAndIsChased) {
  StartMatch(Maps::Mall, DifficultyLevel::Hard);
  const std::string player = PlayerName();
  Step(30);
  const std::string& enemy = enemies[0];
  Json view = FindPath(enemy + "/view");
  ASSERT_EQ(view["EnemyFieldOfView"]["material"], "greenMat");
  EXPECT_EQ(view["EnemyFieldOfView"]["viewMeshVertices"].get<int>() >= 47, true);
  // Yaw 0 faces +z and yaw 90 faces +x, hence sine for x and cosine for z.
  const float yaw = glm::radians(view["eulerAngles"][1].get<float>());
  const glm::vec3 ahead =
      Vec(view["position"]) + 3.0f * glm::vec3(std::sin(yaw), 0.0f, std::cos(yaw));
  Move(player, {ahead.x, 0.0f, ahead.z});

  // Within one search (0.2 s, 12 frames) and the frame that draws it.
  int frames = 0;
  // The cap of 30 ends the loop even if the cone never turns, so the checks below can report it.
  while (ViewOf(enemy)["material"] != "redMat" && frames < 30) {
    Step(1);
    ++frames;
  }
  EXPECT_LE(frames, 13);
  const Json seen = ViewOf(enemy);
  EXPECT_EQ(seen["material"], "redMat");
  EXPECT_EQ(seen["isPlayerInRange"], true);
  EXPECT_EQ(seen["playerTranform"], player);
  Step(1);
  EXPECT_EQ(EnemyOf(enemy)["state"], "Chasing");
  const Json manager = Find("Enemies")["EnemyManager"];
  // The manager's list is looked up by the instanceId of the vision, not by the enemy's place
  // among the children.
  EXPECT_EQ(manager["inRangeVariableList"][seen["instanceId"].get<int>()], true);
  EXPECT_EQ(manager["IsPlayerInRange"], true);

  // It heads for the player: closer after half a second.
  const float before = Flat(Vec(FindPath(enemy)["position"]), ahead);
  Step(30);
  EXPECT_LT(Flat(Vec(FindPath(enemy)["position"]), ahead), before);
}

TEST_F(EnemyDrive, OnALossEveryEnemyDancesWithItsConeHidden) {
  StartMatch(Maps::Home, DifficultyLevel::Easy);  // a one-minute match
  PlayerName();
  HidePlayer();
  // Up to 12000 frames, or 200 seconds, leave ample room for the one-minute clock; with the player
  // out of reach and nothing collected, the match ends as a loss.
  for (int chunk = 0; chunk < 20 && !Active("gameEndPanel"); ++chunk) Step(600);
  ASSERT_TRUE(Active("gameEndPanel"));
  ASSERT_TRUE(Active("loseImage"));
  Step(10);
  for (const std::string& enemy : enemies) {
    SCOPED_TRACE(enemy);
    EXPECT_EQ(EnemyOf(enemy)["state"], "Dance");
    EXPECT_EQ(ViewOf(enemy)["coneShown"], false);
  }
}

}  // namespace
}  // namespace tov
