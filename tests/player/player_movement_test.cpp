// The player controller in the frame loop: facing, running, jumping, falling, the capture
// timer and the skin, each through the stick, the keys and the in-range register.
#include "player/player_movement.h"

#include <gtest/gtest.h>

#include "match/match_fixture.h"
#include "platform/prefs/prefs.h"
#include "platform/tween/tween.h"
#include "platform/ui/image.h"
#include "player/capture_meter.h"
#include "player_rig.h"

namespace tov {
namespace {

using test::Block;
using test::PlayerRig;

struct PlayerMovementTest : ::testing::Test {
  // The stage brings a game manager with its panels, the sound service and the services.
  test::MatchStage stage;
  // Declared after the stage, so the world exists before the rig's constructor creates objects in
  // it.
  PlayerRig rig;

  void SetUp() override {
    ui::Input::Clear();
    ui::Joystick::isHeld = false;
    stage.world.Step();  // started: the game manager holds the world still
    // The order matters: the manager ends play as it starts, so a flag cleared before that first
    // step would be set again and the player would hang.
    PlayerMovement::isGameEnded = false;
    stage.world.Step(10);  // standing on the floor
  }
  void TearDown() override { ui::Joystick::isHeld = false; }

  void Step(int frames = 1) { stage.world.Step(frames); }
  // Counts the recorded calls whose status is "Fail". A call with no status falls back to an empty
  // string and is not counted.
  int FailEvents() {
    int count = 0;
    for (const auto& call : test::MatchStage::Calls())
      if (call.value("status", "") == "Fail") ++count;
    return count;
  }
};

TEST_F(PlayerMovementTest, HoldingEitherStickAtItsCentreFacesPlusZAndRunsOnTheSpot) {
  for (bool cameraStick : {false, true}) {
    SCOPED_TRACE(cameraStick ? "MoveCamera" : "PrimaryJoyStick");
    // Turned away from +z at the start of each pass, so a yaw of 0 afterwards has to come from the
    // held stick.
    rig.player->transform()->eulerAngles({0.0f, 120.0f, 0.0f});
    const glm::vec3 before = rig.Position();
    if (cameraStick) {
      // The camera stick is held off its centre while the primary one stays at zero. Its
      // deflection neither moves nor turns the player, but its being held is enough for the run
      // animation.
      PlayerRig::CameraStick(0.6f, -0.4f, true);
    } else {
      PlayerRig::Stick(0.0f, 0.0f, true);
    }
    Step(5);
    EXPECT_NEAR(rig.Yaw(), 0.0f, 1e-3f);
    EXPECT_TRUE(rig.skins[0]->GetBool("Run"));
    EXPECT_NEAR(rig.Position().x, before.x, 1e-4f);
    EXPECT_NEAR(rig.Position().z, before.z, 1e-4f);
    EXPECT_FALSE(rig.movement->isMoving);
    PlayerRig::Stick(0.0f, 0.0f, false);
    PlayerRig::CameraStick(0.0f, 0.0f, false);
    Step();
    EXPECT_FALSE(rig.skins[0]->GetBool("Run"));
  }
}

TEST_F(PlayerMovementTest, RunsAlongTheWorldAxesAtStickTimesSpeedAndStopsOnRelease) {
  PlayerRig::Stick(1.0f, 0.0f, true);
  Step();
  EXPECT_NEAR(rig.Yaw(), 90.0f, 1e-3f);
  // Taken after the first step, once the player is already running, so that all 30 frames below
  // are at full speed.
  const glm::vec3 start = rig.Position();
  Step(30);
  // 30 frames are half a second, and 9 units a second over that time give 4.5 units.
  EXPECT_NEAR(rig.Position().x - start.x, 9.0f * 0.5f, 0.05f);
  EXPECT_NEAR(rig.Position().z, start.z, 1e-4f);
  EXPECT_TRUE(rig.movement->isMoving);

  // Straight up at half deflection: along +z at half speed, no normalising.
  PlayerRig::Stick(0.0f, 0.5f, true);
  Step();
  EXPECT_NEAR(rig.Yaw(), 0.0f, 1e-3f);
  // 0.5 × 9 = 4.5. A normalised stick would give 9 here.
  EXPECT_FLOAT_EQ(rig.movement->moveDirection.z, 4.5f);
  EXPECT_FLOAT_EQ(rig.movement->moveDirection.x, 0.0f);

  PlayerRig::Stick(0.0f, 0.0f, false);
  Step();
  EXPECT_NEAR(rig.Yaw(), 0.0f, 1e-3f) << "the release keeps the facing";
  EXPECT_FALSE(rig.movement->isMoving);
  const glm::vec3 stopped = rig.Position();
  Step(20);
  EXPECT_NEAR(glm::distance(rig.Position(), stopped), 0.0f, 1e-3f);
}

TEST_F(PlayerMovementTest, JumpShowsInExactlyOneFrameAndOnlyFromTheGround) {
  for (bool button : {false, true}) {
    SCOPED_TRACE(button ? "jump button" : "Space");
    if (button) {
      rig.movement->JumpButtonClick();
    } else {
      PlayerRig::TapSpace();
    }
    // The 90 frames outlast the jump: 8 up against 20 down lasts 2 × 8 / 20 = 0.8 s, about 48
    // frames. In the rest, a press kept from the air would show as a second jump.
    int jumpFrames = 0;
    float highest = rig.Position().y;
    bool pressedInAir = false;
    for (int frame = 0; frame < 90; ++frame) {
      Step();
      // The animator keeps the last value it was given; read it in every frame.
      if (rig.skins[0]->GetBool("Jump")) ++jumpFrames;
      highest = std::max(highest, rig.Position().y);
      // Eleven steps are about 0.18 s, and the top comes after 8 / 20 = 0.4 s, so the player is
      // still rising here.
      if (frame == 10) {
        ASSERT_FALSE(rig.controller->isGrounded());
        // Both are lost in the air: no second jump follows the landing.
        rig.movement->JumpButtonClick();
        PlayerRig::TapSpace();
        pressedInAir = true;
      }
    }
    EXPECT_TRUE(pressedInAir);
    EXPECT_EQ(jumpFrames, 1);
    EXPECT_FALSE(rig.movement->isJumped);
    // 8 up against 20 down: about 1.6 units above the start.
    EXPECT_NEAR(highest - 1.0f, 1.6f, 0.15f);
    EXPECT_TRUE(rig.controller->isGrounded());
    EXPECT_FALSE(rig.movement->isMoving) << "a jump with the stick released is not moving";
  }
}

TEST_F(PlayerMovementTest, OffALedgeTheGroundVelocityCarriesOnAndTheStickNoLongerSteers) {
  // Only a narrow floor: the player runs off its +z edge.
  World::Reset();
  ui::Joystick::isHeld = false;
  // With a half side of 2 the edge is at z = 2, about a quarter of a second away at 9 units a
  // second. The fixture's own floor, 100 units wide, has to be gone first, or the player would
  // still have ground there.
  PlayerRig ledge({0.0f, 1.0f, 0.0f}, 2.0f);
  // Its top is at y = -20. The 20 frames of falling checked below drop the player only about 0.5 ×
  // 20 × (1/3)² = 1.1 units, so it cannot land during them.
  Block("Deep Floor", {0.0f, -20.5f, 0.0f}, {200.0f, 1.0f, 200.0f});
  stage.world.Step();
  PlayerMovement::isGameEnded = false;
  stage.world.Step(10);
  PlayerRig::Stick(0.0f, 1.0f, true);
  // Ends the loop after 120 frames, so a player that stays on the floor fails the assertion
  // instead of hanging the test.
  int guard = 0;
  while (ledge.controller->isGrounded() && guard++ < 120) stage.world.Step();
  ASSERT_FALSE(ledge.controller->isGrounded());
  PlayerRig::Stick(1.0f, 0.0f, true);
  const glm::vec3 leftAt = ledge.Position();
  stage.world.Step(20);
  ASSERT_FALSE(ledge.controller->isGrounded());
  // The velocity from the ground, 9 along +z, stays as it was although the stick now points along
  // +x.
  EXPECT_FLOAT_EQ(ledge.movement->moveDirection.z, 9.0f);
  EXPECT_FLOAT_EQ(ledge.movement->moveDirection.x, 0.0f);
  EXPECT_NEAR(ledge.Position().x, leftAt.x, 1e-4f);
  EXPECT_NEAR(ledge.Position().z - leftAt.z, 9.0f * 20.0f / 60.0f, 0.05f);
  EXPECT_NEAR(ledge.Yaw(), 90.0f, 1e-3f) << "it still turns to the stick";
}

TEST_F(PlayerMovementTest, CaptureNeedsMoreThanFiveSecondsInRangeWithoutABreak) {
  // Sixteenths of a second add up exactly: 80 frames are 5.0 s.
  const double dt = 1.0 / 16.0;
  stage.manager->coinObjective = Objective{0, 3};  // not won by the way
  rig.InRange(true);
  // These 40 frames are 2.5 s. If the break did not clear them, the 80 frames below would bring
  // the timer to 7.5 s and end the game too early.
  stage.world.Step(40, dt);
  // One frame out sets the count back to 0.
  rig.InRange(false);
  stage.world.Step(1, dt);
  EXPECT_EQ(rig.movement->timer, 0.0f);
  rig.InRange(true);
  stage.world.Step(80, dt);
  EXPECT_FLOAT_EQ(rig.movement->timer, 5.0f);
  EXPECT_FALSE(PlayerMovement::isGameEnded) << "exactly 5.0 s is not a capture";
  EXPECT_EQ(FailEvents(), 0);
  // One more frame takes the timer to 5.0625, the first value above 5.
  stage.world.Step(1, dt);
  EXPECT_TRUE(PlayerMovement::isGameEnded);
  EXPECT_EQ(FailEvents(), 1);
  EXPECT_TRUE(test::MatchStage::Find("loseImage")->activeSelf());
}

TEST_F(PlayerMovementTest, TheCaptureMeterFillsWithTheTimerAndEmptiesWithIt) {
  // The meter is handed an image and a warning but no player, so it has to reach the timer by
  // itself.
  auto* meter = CreateGameObject("Capture Meter")->AddComponent<CaptureMeter>();
  meter->fill = CreateGameObject("captureMeter")->AddComponent<ui::Image>();
  meter->warning = CreateGameObject("Warning");
  const double dt = 1.0 / 16.0;
  stage.world.Step(1, dt);
  EXPECT_EQ(meter->fill->fillAmount(), 0.0f);
  EXPECT_FALSE(meter->warning->activeSelf());
  rig.InRange(true);
  stage.world.Step(40, dt);  // 2.5 of the 5 seconds
  EXPECT_FLOAT_EQ(meter->fill->fillAmount(), 0.5f);
  EXPECT_TRUE(meter->warning->activeSelf());
  rig.InRange(false);
  stage.world.Step(1, dt);
  EXPECT_EQ(meter->fill->fillAmount(), 0.0f) << "empty the frame the timer resets";
  EXPECT_FALSE(meter->warning->activeSelf());
}

TEST_F(PlayerMovementTest, CaptureShowsTheCageOnceAndASecondCatchDoesNothing) {
  GameObject* cage = CreateGameObject("cage", rig.player->transform());
  cage->transform()->localScale({2.0f, 2.0f, 2.0f});
  cage->SetActive(false);
  rig.movement->cage = cage;
  // Called directly, without waiting for the timer, so the test covers the catch alone.
  rig.movement->CatchPlayer();
  EXPECT_TRUE(cage->activeSelf());
  // The scale drops to 0 within the call, before any step. The cage's own scale of 2, not a fixed
  // 1, is what it grows back to.
  EXPECT_EQ(cage->transform()->localScale(), glm::vec3(0.0f)) << "it grows in from nothing";
  Step(30);
  EXPECT_NEAR(cage->transform()->localScale().x, 2.0f, 1e-4f);
  EXPECT_EQ(FailEvents(), 1);

  // Hidden by hand so that a repeated catch would show: it would turn the cage on again, start a
  // tween and add a second "Fail" call.
  cage->SetActive(false);
  rig.movement->CatchPlayer();
  EXPECT_FALSE(cage->activeSelf());
  EXPECT_EQ(Tween::Count(cage), 0);
  EXPECT_EQ(FailEvents(), 1);
}

TEST_F(PlayerMovementTest, WhileTheGameIsEndedThePlayerHangsAndIgnoresInput) {
  PlayerRig::TapSpace();
  // After 8 frames the player still has about 8 - 20 × 0.13 = 5.3 of upward speed, so only the
  // ended game can hold it in place.
  Step(8);
  ASSERT_FALSE(rig.controller->isGrounded());
  PlayerMovement::isGameEnded = true;
  const glm::vec3 hanging = rig.Position();
  const float yaw = rig.Yaw();
  PlayerRig::Stick(1.0f, 1.0f, true);
  // In range for the next 60 frames, yet the timer has to stay at 0.
  rig.InRange(true);
  Step(60);
  EXPECT_EQ(rig.Position(), hanging);
  EXPECT_EQ(rig.Yaw(), yaw);
  EXPECT_EQ(rig.movement->timer, 0.0f);
  EXPECT_FALSE(rig.skins[0]->GetBool("Run"));
}

TEST_F(PlayerMovementTest, TheSavedOutfitPicksTheSkinAndItsAnimator) {
  World::Reset();
  // Saved before the rig is built, because the skin is picked as its PlayerMovement comes up.
  PlayerMovement::SelectedSkin(2);
  EXPECT_EQ(Prefs::GetInt("SelectedSkin", -1), 2);
  // Outfit 2 is the third skin, so the rig needs three instead of its usual two. It hides them
  // all, so the one found active was turned on by PlayerMovement.
  PlayerRig dressed({0.0f, 1.0f, 0.0f}, 50.0f, 3);
  stage.world.Step();
  EXPECT_FALSE(dressed.skins[0]->gameObject()->activeSelf());
  EXPECT_FALSE(dressed.skins[1]->gameObject()->activeSelf());
  EXPECT_TRUE(dressed.skins[2]->gameObject()->activeSelf());
  EXPECT_EQ(dressed.movement->animator.get(), dressed.skins[2]);
  EXPECT_EQ(PlayerMovement::instance.get(), dressed.movement);
}

}  // namespace
}  // namespace tov
