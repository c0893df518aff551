// The player in a real match, through the driver: running, jumping and hiding as a prop.
#include <gtest/gtest.h>

#include <string>

#include "gameplay_drive.h"

namespace tov {
namespace {

using Json = Driver::Json;

struct PlayerDrive : test::GameplayDrive {
  // A Mall match, started and settled.
  void StartMatch() {
    SceneManager::LoadScene("Gameplay");
    Step(1);
    ASSERT_EQ(Scene(), "Gameplay");
    Step(20);
    ASSERT_TRUE(Click({{"name", "LetsStartTheGame"}}));
    Step(30);
  }
  glm::vec3 Position(const std::string& name) {
    const Json p = Find(name)["position"];
    return {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
  }
  Json Player() { return Find("Player"); }
  void Stick(float x, float y) {
    Send({{"cmd", "joystick"},
          {"name", "PrimaryJoyStick"},
          {"x", x},
          {"y", y},
          {"held", x != 0 || y != 0}});
  }
  void Key(const std::string& key) { Send({{"cmd", "key"}, {"key", key}, {"state", "tap"}}); }
  std::string Layer() { return Player()["layer"].get<std::string>(); }
};

TEST_F(PlayerDrive, RunsWithTheStickAndJumpsWithSpaceOrTheButton) {
  StartMatch();
  const Json player = Player();
  EXPECT_EQ(player["tag"], "Player");
  EXPECT_EQ(player["layer"], "Player");
  EXPECT_EQ(player["PlayerMovement"]["speed"], 9.0);
  EXPECT_EQ(player["PlayerMovement"]["animator"], "Player/Skins/Sunny");
  EXPECT_TRUE(Active("PrimaryJoyStick"));
  EXPECT_TRUE(Active("MoveCamera"));
  EXPECT_TRUE(Active("JumpButtonClick"));

  const glm::vec3 start = Position("Player");
  Stick(1.0f, 0.0f);
  Step(30);
  Json running = Player();
  EXPECT_EQ(running["PlayerMovement"]["isMoving"], true);
  EXPECT_NEAR(running["eulerAngles"][1].get<float>(), 90.0f, 0.01f);
  const glm::vec3 ran = Position("Player");
  EXPECT_NEAR(ran.x - start.x, 9.0f * 0.5f, 0.2f);
  EXPECT_NEAR(ran.z, start.z, 0.01f);
  Stick(0.0f, 0.0f);
  Step(2);
  EXPECT_EQ(Player()["PlayerMovement"]["isMoving"], false);

  // The follow camera keeps up from its height.
  Step(90);
  const glm::vec3 camera = Position("Main Camera");
  EXPECT_NEAR(camera.y, 20.0f, 0.01f);
  EXPECT_NEAR(camera.x - ran.x, 7.071f, 0.05f);
  EXPECT_EQ(Find("Main Camera")["CameraController"]["target"], "Player");

  for (const bool button : {false, true}) {
    SCOPED_TRACE(button ? "button" : "Space");
    const float ground = Position("Player").y;
    if (button) {
      EXPECT_TRUE(Click({{"name", "JumpButtonClick"}}));
    } else {
      Key("space");
    }
    Step(12);
    EXPECT_GT(Position("Player").y, ground + 0.8f);
    Step(60);
    EXPECT_NEAR(Position("Player").y, ground, 0.02f);
    EXPECT_EQ(Player()["PlayerMovement"]["isGrounded"], true);
  }
}

TEST_F(PlayerDrive, WearsTheSavedOutfitFromTheCatalogue) {
  Send({{"cmd", "prefs_set"}, {"key", "SelectedSkin"}, {"int", 3}});
  StartMatch();
  const Json skins = Find("Skins");
  ASSERT_EQ(skins["childCount"], 6);
  EXPECT_EQ(skins["children"][3], "Chef");
  EXPECT_EQ(Player()["PlayerMovement"]["animator"], "Player/Skins/Chef");
  for (int i = 0; i < 6; ++i) {
    const std::string name = skins["children"][i].get<std::string>();
    EXPECT_EQ(FindPath("Player/Skins/" + name)["active"], i == 3) << name;
  }
}

TEST_F(PlayerDrive, HidesAsTheBenchInFrontAndOnlyWhileStandingStill) {
  StartMatch();
  EXPECT_FALSE(Active("shiftButton"));
  // South of the bench at (0, 0, -4.7), facing it (+z).
  Send({{"cmd", "move"}, {"name", "Player"}, {"position", {0.0, 1.02, -7.0}}});
  Step(20);
  ASSERT_TRUE(Active("shiftButton"));
  Json shifter = Player()["ShapeShiftManager"];
  EXPECT_EQ(shifter["canShift"], true);
  const std::string prop = shifter["newShape"].get<std::string>();
  EXPECT_NE(prop.find("/Props/bench"), std::string::npos) << prop;

  Key("e");  // presses the shape button
  Step(2);
  shifter = Player()["ShapeShiftManager"];
  EXPECT_EQ(shifter["isInOriginalShape"], false);
  EXPECT_EQ(shifter["disguise"], "Player/bench(Clone)");
  EXPECT_EQ(Player()["children"][1], "bench(Clone)");
  EXPECT_FALSE(Active("Skins"));
  EXPECT_EQ(Layer(), "IgnoreRaycast");
  Step(30);
  EXPECT_EQ(FindPath("Player/bench(Clone)")["localScale"], (Json{1.0, 1.0, 1.0}));

  // Walking shows the player; stopping hides it again; the button stays.
  Stick(0.0f, -1.0f);
  Step(1);
  EXPECT_EQ(Layer(), "Player");
  Step(40);
  EXPECT_EQ(Layer(), "Player");
  Stick(0.0f, 0.0f);
  Step(1);
  EXPECT_EQ(Layer(), "IgnoreRaycast");
  Step(30);
  EXPECT_EQ(Player()["ShapeShiftManager"]["canShift"], false);
  EXPECT_TRUE(Active("shiftButton"));

  // Back into the character with the button.
  EXPECT_TRUE(Click({{"name", "shiftButton"}}));
  Step(30);
  EXPECT_EQ(Player()["ShapeShiftManager"]["isInOriginalShape"], true);
  EXPECT_TRUE(Active("Skins"));
  EXPECT_EQ(Find("bench(Clone)")["found"], false);
  EXPECT_EQ(Layer(), "Player");
  EXPECT_FALSE(Active("shiftButton"));
}

}  // namespace
}  // namespace tov
