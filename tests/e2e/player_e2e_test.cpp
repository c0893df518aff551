// The player in a real match, through the driver: running, jumping and hiding as a prop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gameplay_drive.h"
#include "platform/ui/input.h"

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
  Json Vision(const std::string& enemy) {
    return FindPath("Enemies/" + enemy + "/view")["EnemyFieldOfView"];
  }
  // The centre of a control on the screen, where a finger would press it.
  glm::vec2 Centre(const std::string& name) {
    const Json r = Find(name)["screenRect"];
    return {r[0].get<float>() + r[2].get<float>() / 2, r[1].get<float>() + r[3].get<float>() / 2};
  }
  void HideAsTheBench() {
    Send({{"cmd", "move"}, {"name", "Player"}, {"position", {0.0, 1.02, -7.0}}});
    Step(15);
    Key("e");
    Step(2);
    ASSERT_EQ(Layer(), "IgnoreRaycast");
  }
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

TEST_F(PlayerDrive, DisguisedAndStillInFrontOfAPatrollingEnemyThePlayerIsNotSeen) {
  StartMatch();
  Step(60);  // the enemies are out on their routes
  ASSERT_EQ(FindPath("Enemies/Enemy : 0")["Enemy"]["state"], "Marching");
  HideAsTheBench();
  for (int chunk = 0; chunk < 12; ++chunk) {
    InFrontOf("Enemy : 0", 3.0f);
    Step(10);
    EXPECT_EQ(Vision("Enemy : 0")["isPlayerInRange"], false);
    EXPECT_EQ(Layer(), "IgnoreRaycast");
  }
  EXPECT_EQ(Player()["PlayerMovement"]["timer"], 0.0);
  EXPECT_EQ(FindPath("Enemies/Enemy : 0")["Enemy"]["state"], "Marching");

  // The same spot in the own shape: seen at once.
  Key("e");
  Step(2);
  bool seen = false;
  for (int chunk = 0; chunk < 6 && !seen; ++chunk) {
    InFrontOf("Enemy : 0", 3.0f);
    Step(10);
    seen = Vision("Enemy : 0")["isPlayerInRange"].get<bool>();
  }
  EXPECT_TRUE(seen);
}

TEST_F(PlayerDrive, KeptInAConeForMoreThanFiveSecondsThePlayerIsCaught) {
  StartMatch();
  Step(60);
  EXPECT_FALSE(Active("cage"));
  InFrontOf("Enemy : 0", 3.0f);
  int frames = 0;
  while (!Vision("Enemy : 0")["isPlayerInRange"].get<bool>() && frames < 60) {
    Step(1);
    ++frames;
  }
  ASSERT_TRUE(Vision("Enemy : 0")["isPlayerInRange"].get<bool>());
  Step(150);  // 2.5 s, the enemy chasing
  ASSERT_EQ(Player()["PlayerMovement"]["isGameEnded"], false);
  const double share = Find("captureMeter")["fillAmount"].get<double>();
  EXPECT_GT(share, 0.4);
  EXPECT_LT(share, 0.6);
  for (int chunk = 0; chunk < 30 && !Player()["PlayerMovement"]["isGameEnded"].get<bool>(); ++chunk)
    Step(10);
  const Json caught = Player()["PlayerMovement"];
  ASSERT_EQ(caught["isGameEnded"], true);
  EXPECT_GT(caught["timer"].get<double>(), 5.0);
  EXPECT_LT(caught["timer"].get<double>(), 5.0 + 1.5 / 60.0);
  EXPECT_EQ(Progressions().back(),
            (Json{{"kind", "progression"}, {"status", "Fail"}, {"name", "LevelSeek"}}));
  Step(30);
  EXPECT_TRUE(Active("gameEndPanel"));
  EXPECT_TRUE(Active("loseImage"));
  EXPECT_FALSE(Active("vicotryImage"));
  EXPECT_TRUE(Active("cage"));
  EXPECT_EQ(FindPath("Player/cage")["localScale"], (Json{1.0, 1.0, 1.0}));
  const Json enemies = Find("Enemies");
  ASSERT_GT(enemies["childCount"].get<int>(), 0);
  for (const Json& name : enemies["children"])
    EXPECT_EQ(FindPath("Enemies/" + name.get<std::string>())["Enemy"]["state"], "Dance") << name;
  // The world holds still: the player no longer moves.
  const glm::vec3 at = Position("Player");
  Stick(1.0f, 0.0f);
  Step(30);
  EXPECT_EQ(Position("Player"), at);
}

TEST_F(PlayerDrive, AnArrowAtTheEdgePointsToAnEnemyThatSensesThePlayerFromOffScreen) {
  StartMatch();
  Step(60);
  EXPECT_EQ(Find("enemyArrows")["EnemyArrows"]["pointingAt"], Json::array());
  // The camera held where it is while the player goes far off, in front of an enemy.
  Send({{"cmd", "joystick"}, {"name", "MoveCamera"}, {"x", 0.6}, {"y", 0.0}, {"held", false}});
  InFrontOf("Enemy : 0", 3.0f);
  int frames = 0;
  while (!Vision("Enemy : 0")["isPlayerInRange"].get<bool>() && frames++ < 60) Step(1);
  Step(1);
  const Json arrows = Find("enemyArrows");
  EXPECT_EQ(arrows["EnemyArrows"]["pointingAt"], (Json{"Enemies/Enemy : 0/view"}));
  EXPECT_TRUE(Active("Arrow 0"));
  EXPECT_FALSE(Active("Arrow 1"));

  // Once the camera follows again the enemy comes into view and the arrow goes.
  Send({{"cmd", "joystick"}, {"name", "MoveCamera"}, {"x", 0.0}, {"y", 0.0}, {"held", false}});
  Step(90);
  ASSERT_TRUE(Vision("Enemy : 0")["isPlayerInRange"].get<bool>());
  EXPECT_EQ(Find("enemyArrows")["EnemyArrows"]["pointingAt"], Json::array());
  EXPECT_FALSE(Active("Arrow 0"));
}

// A thumb runs on the stick while another finger taps Jump or turns the camera stick.
TEST_F(PlayerDrive, RunsOnWithOneFingerWhileAnotherJumpsOrTurnsTheCamera) {
  StartMatch();
  using ui::Input;
  struct Case {
    const char* what;
    const char* control;
    glm::vec2 drag;  // of the second finger while it is down
    bool jumps;
  };
  for (const Case c : {Case{"Jump", "JumpButtonClick", {0, 0}, true},
                       Case{"camera stick", "MoveCamera", {-80, 0}, false}}) {
    SCOPED_TRACE(c.what);
    // South of the bench, with 18 units of open floor to the south (-z).
    Send({{"cmd", "move"}, {"name", "Player"}, {"position", {0.0, 1.02, -8.0}}});
    Step(30);
    const glm::vec2 thumb = Centre("PrimaryJoyStick"), other = Centre(c.control);
    // Down the screen, well past the stick's rim: world -z at full speed.
    Input::PointerDown(0, thumb);
    Step(1);
    Input::PointerMove(0, thumb + glm::vec2(0, 250));
    Step(5);
    const float ground = Position("Player").y;
    float lastZ = Position("Player").z;
    int takeOffs = 0, framesRunning = 0;
    bool wasGrounded = true;
    float highest = ground;
    for (int frame = 0; frame < 100; ++frame) {
      if (frame == 10) Input::PointerDown(1, other);
      if (frame > 10 && frame < 20) Input::PointerMove(1, other + c.drag * (frame - 10.0f) / 9.0f);
      if (frame == 20) Input::PointerUp(1, other + c.drag);
      // The thumb shakes a little, as a thumb does, without leaving the forward push.
      Input::PointerMove(0, thumb + glm::vec2(frame % 3 - 1, 250));
      Step(1);
      const Json player = Player();
      const glm::vec3 at = Position("Player");
      if (at.z < lastZ - 0.1f) ++framesRunning;
      lastZ = at.z;
      highest = std::max(highest, at.y);
      const bool grounded = player["PlayerMovement"]["isGrounded"].get<bool>();
      if (wasGrounded && !grounded) ++takeOffs;
      wasGrounded = grounded;
    }
    EXPECT_EQ(framesRunning, 100) << "every frame a step on";
    EXPECT_EQ(takeOffs, c.jumps ? 1 : 0);
    if (c.jumps) {
      EXPECT_GT(highest, ground + 0.8f);
    }
    const Json running = Player()["PlayerMovement"];
    EXPECT_NEAR(running["moveDirection"][2].get<float>(), -9.0f, 0.01f) << running.dump();
    EXPECT_NEAR(running["moveDirection"][0].get<float>(), 0.0f, 0.1f) << "a pixel of shake";
    EXPECT_EQ(running["isGrounded"], true);
    // The thumb lifted: the player stops.
    Input::PointerUp(0, thumb + glm::vec2(0, 250));
    Step(2);
    EXPECT_EQ(Player()["PlayerMovement"]["isMoving"], false);
    const float stopped = Position("Player").z;
    Step(10);
    EXPECT_NEAR(Position("Player").z, stopped, 1e-3f);
  }
}

// Under Jump and Shape the keys are named for a keyboard player only.
TEST_F(PlayerDrive, TheKeyUnderJumpHidesAfterATouchAndComesBackWithAKeyPress) {
  StartMatch();
  const std::string hint = Find("JumpButtonClick")["path"].get<std::string>() + "/Key";
  auto shown = [&] { return FindPath(hint)["activeInHierarchy"].get<bool>(); };
  ASSERT_EQ(FindPath(hint)["text"], "Space");
  EXPECT_TRUE(shown()) << "a desktop starts with its keys";
  const glm::vec2 thumb = Centre("PrimaryJoyStick");
  ui::Input::PointerDown(3, thumb);
  ui::Input::PointerUp(3, thumb);
  Step(1);
  EXPECT_FALSE(shown());
  EXPECT_TRUE(Active("JumpButtonClick"));
  Key("w");
  Step(1);
  EXPECT_TRUE(shown());
}

}  // namespace
}  // namespace tov
