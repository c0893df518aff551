// The match recorder and the post-match map in the real gameplay scene, through the
// automation driver: "find" on "MatchRecorder" reports what the end panel's map draws.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/glm.hpp>

#include "gameplay_drive.h"
#include "match/match_recorder.h"
#include "platform/core/engine.h"

namespace tov {
namespace {

using Json = Driver::Json;
using test::GameplayDrive;

glm::vec3 Vec(const Json& v) { return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()}; }
float Flat(glm::vec3 a, glm::vec3 b) {
  return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

TEST_F(GameplayDrive, TheRecorderFollowsTheMatchAndTheEndPanelMapsIt) {
  SceneManager::LoadScene("Gameplay");
  Step(1);
  ASSERT_EQ(Scene(), "Gameplay");
  Step(60);
  const auto recorder = [&] { return Find("MatchRecorder")["MatchRecorder"]; };

  // Before "Let's Go": every enemy's route, and no path yet.
  Json before = recorder();
  EXPECT_EQ(before["started"], false);
  EXPECT_EQ(before["samples"], 0);
  EXPECT_EQ(before["capacity"], MatchRecorder::kPathCapacity);
  const Json enemies = Find("Enemies")["children"];
  ASSERT_FALSE(enemies.empty());
  ASSERT_EQ(before["routes"].size(), enemies.size());
  for (std::size_t i = 0; i < enemies.size(); ++i) {
    const Json enemy = FindPath("Enemies/" + enemies[i].get<std::string>())["Enemy"];
    EXPECT_EQ(before["routes"][i], enemy["wayPoints"]) << enemies[i];
  }

  // Two seconds of running: a sample every quarter second from the start on.
  ASSERT_TRUE(Click({{"name", "LetsStartTheGame"}}));
  Step(1);
  const glm::vec3 start = Vec(Find("Player")["position"]);
  Send({{"cmd", "joystick"}, {"name", "PrimaryJoyStick"}, {"x", 1.0}, {"y", 0.0}, {"held", true}});
  Step(120);
  Send({{"cmd", "joystick"}, {"name", "PrimaryJoyStick"}, {"x", 0.0}, {"y", 0.0}, {"held", false}});
  Step(1);
  const Json running = recorder();
  EXPECT_EQ(running["started"], true);
  EXPECT_EQ(running["finished"], false);
  EXPECT_EQ(running["stride"], 1);
  EXPECT_NEAR(running["samples"].get<int>(), 1 + 121 / 15, 1);
  EXPECT_LT(Flat(Vec(running["path"][0]), start), 0.2f);
  const glm::vec3 here = Vec(Find("Player")["position"]);
  EXPECT_LT(Flat(Vec(running["latest"]), here), 0.2f);
  EXPECT_GT(Flat(start, here), 3.0f);

  // Stand in front of an enemy until it catches the player.
  const std::string enemy = "Enemies/" + enemies[0].get<std::string>();
  const Json view = FindPath(enemy + "/view");
  const float yaw = glm::radians(view["eulerAngles"][1].get<float>());
  const glm::vec3 ahead =
      Vec(view["position"]) + 3.0f * glm::vec3(std::sin(yaw), 0.0f, std::cos(yaw));
  Send({{"cmd", "move"}, {"name", "Player"}, {"position", {ahead.x, 0.0f, ahead.z}}});
  for (int i = 0; i < 60 && !Active("gameEndPanel"); ++i) Step(10);
  ASSERT_TRUE(Active("gameEndPanel"));
  ASSERT_TRUE(Active("loseImage"));

  const Json ended = recorder();
  EXPECT_EQ(ended["finished"], true);
  // Marks from where the enemy first had the player in range to where it caught the
  // player (it shoves the player on as it closes in).
  const Json& places = ended["inRangePlaces"];
  const std::size_t earlier = running["inRangePlaces"].size();
  ASSERT_GT(places.size(), earlier);
  EXPECT_LT(Flat(Vec(places[earlier]), ahead), 1.0f);
  const glm::vec3 caught = Vec(Find("Player")["position"]);
  EXPECT_LT(Flat(Vec(places.back()), caught), MatchRecorder::kPlaceSpacing + 0.5f);
  // The path ends where the match did, and stays so behind the end panel.
  EXPECT_LT(Flat(Vec(ended["latest"]), caught), 0.2f);
  Step(120);
  EXPECT_EQ(recorder(), ended);

  // The map is on the end panel, drawn from this recorder, and lets the buttons work.
  const Json map = Find("MatchMap");
  EXPECT_TRUE(map["activeInHierarchy"].get<bool>());
  EXPECT_EQ(map["path"], "Canvas/gameEndPanel/Content/MatchMap");
  EXPECT_EQ(map["MatchMap"]["recorder"], Find("MatchRecorder")["path"]);
  EXPECT_TRUE(Click({{"path", "Canvas/gameEndPanel/Content/RestartGame"}}));
  Step(2);
  EXPECT_EQ(recorder()["samples"], 0);  // a new match, a new recorder
}

}  // namespace
}  // namespace tov
