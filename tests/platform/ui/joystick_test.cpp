/*
 * Drives on-screen joysticks with simulated pointers, keys and a driver hook, and checks the axes
 * they report, where the knob is drawn and the held flag. Events go into Input, a world step lets
 * the sticks act on them, and results are read from a stick or by name through Joystick. The
 * fixture puts two sticks on one canvas because the held flag is shared between sticks. Pointer
 * offsets are screen pixels with y down, while axes have y up.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "platform/ui/driver_hooks.h"
#include "platform/ui/input_field.h"
#include "platform/ui/joystick.h"
#include "platform/ui/theme.h"
#include "ui_test_util.h"

namespace tov::ui::testing {
namespace {

constexpr float kRadius = 150.0f;  // half of the 300 px stick, at canvas scale 1

// The pointer helpers feed one event and then run one frame, so a test that needs several events
// in the same frame calls Input directly.
class JoystickTest : public UiTest {
 public:
  void SetUp() override {
    canvas = MakeCanvas();
    primary = theme::MakeJoystick(canvas->transform(), "PrimaryJoyStick",
                                  theme::Place::At({0, 0}, {100, 600}, {300, 300}));
    camera = theme::MakeJoystick(canvas->transform(), "MoveCamera",
                                 theme::Place::At({0, 0}, {1400, 600}, {300, 300}));
    world.Step(1);
  }
  // The knob's displacement in screen pixels, y down, so comparing it with the vertical axis needs
  // a change of sign.
  static glm::vec2 HandleOffset(const Joystick* stick) {
    return Center(stick->handle->gameObject()) - Center(stick->gameObject());
  }
  void Press(int finger, glm::vec2 p) {
    Input::PointerDown(finger, p);
    world.Step(1);
  }
  void Drag(int finger, glm::vec2 p) {
    Input::PointerMove(finger, p);
    world.Step(1);
  }
  void Release(int finger, glm::vec2 p) {
    Input::PointerUp(finger, p);
    world.Step(1);
  }

  GameObject* canvas = nullptr;
  Joystick* primary = nullptr;
  Joystick* camera = nullptr;
};

TEST_F(JoystickTest, AxesAndHeldFlagFollowADragFromTheCentre) {
  struct Case {
    const char* what;
    glm::vec2 offset;  // screen pixels from the centre, y down
    glm::vec2 axes;    // y up
  };
  // The far diagonal is (4, 4) radii and comes back to length 1 as (0.707, 0.707). Clamping each
  // axis alone would give (1, 1), which is 1.41 long.
  const float d = std::sqrt(0.5f);
  // The dead zone cuts to 0 without rescaling what lies past it: (10, -5) is 11.2 px, 0.075 of the
  // radius, and reads 0, while 18 px reads its plain 18 / 150 = 0.12.
  const Case cases[] = {
      {"at the centre", {0, 0}, {0, 0}},
      {"half right", {75, 0}, {0.5f, 0}},
      {"half up", {0, -75}, {0, 0.5f}},
      {"down left", {-60, 90}, {-0.4f, -0.6f}},
      {"inside the dead zone", {10, -5}, {0, 0}},
      {"just past the dead zone", {-18, 0}, {-0.12f, 0}},
      {"beyond the rim, clamped", {450, 0}, {1, 0}},
      {"far diagonal, clamped to length 1", {600, -600}, {d, d}},
  };
  const glm::vec2 centre = Center(primary->gameObject());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Press(0, centre);
    EXPECT_TRUE(Joystick::isHeld) << "a press at the centre holds the stick";
    EXPECT_EQ(primary->Direction(), glm::vec2(0)) << "a press at the centre reads 0";
    Drag(0, centre + c.offset);
    EXPECT_NEAR(primary->Horizontal(), c.axes.x, 1e-4f);
    EXPECT_NEAR(primary->Vertical(), c.axes.y, 1e-4f);
    EXPECT_LE(glm::length(primary->Direction()), 1.0f + 1e-5f);
    EXPECT_TRUE(Joystick::isHeld);
    EXPECT_EQ(Joystick::AxesOf("PrimaryJoyStick"), primary->Direction());
    // The knob shows the deflection.
    const glm::vec2 knob = HandleOffset(primary);
    EXPECT_NEAR(knob.x, c.axes.x * kRadius, 0.01f);
    EXPECT_NEAR(knob.y, -c.axes.y * kRadius, 0.01f);
    Release(0, centre + c.offset);
    EXPECT_FALSE(Joystick::isHeld);
    EXPECT_EQ(primary->Direction(), glm::vec2(0)) << "released sticks return to the centre";
    EXPECT_EQ(HandleOffset(primary), glm::vec2(0));
  }
}

TEST_F(JoystickTest, AStickFollowsOnlyTheFingerThatPressedIt) {
  const glm::vec2 centre = Center(primary->gameObject());
  Press(3, centre + glm::vec2(75, 0));
  // A drag by a finger that went down elsewhere does not steer this stick.
  Press(4, {900, 200});
  Drag(4, centre + glm::vec2(-75, 0));
  EXPECT_NEAR(primary->Horizontal(), 0.5f, 1e-4f);
  // The axes come from the finger's position now, not from the sum of its moves: 150 px below the
  // centre reads (0, -1), with nothing left of the earlier 0.5.
  Drag(3, centre + glm::vec2(0, 150));
  EXPECT_NEAR(primary->Vertical(), -1.0f, 1e-4f);
  EXPECT_NEAR(primary->Horizontal(), 0.0f, 1e-4f);
  // Released far outside the stick: still its release.
  Release(3, {1800, 50});
  EXPECT_EQ(primary->Direction(), glm::vec2(0));
  EXPECT_FALSE(primary->IsPressed());
}

// isHeld belongs to the class, while IsPressed belongs to one stick. The flag follows the latest
// press or release, whichever stick it came from, so the two can disagree.
TEST_F(JoystickTest, OneHeldFlagForAllSticks) {
  const glm::vec2 p = Center(primary->gameObject()), c = Center(camera->gameObject());
  // The camera stick alone raises the flag; the movement stick reads 0.
  Press(1, c + glm::vec2(0, -100));
  EXPECT_TRUE(Joystick::isHeld);
  EXPECT_EQ(Joystick::AxesOf("PrimaryJoyStick"), glm::vec2(0));
  EXPECT_GT(Joystick::AxesOf("MoveCamera").y, 0.5f);
  // Both held; releasing either clears the flag although the other is still held.
  Press(0, p + glm::vec2(100, 0));
  EXPECT_TRUE(Joystick::isHeld);
  Release(1, c);
  EXPECT_FALSE(Joystick::isHeld) << "a release on any stick clears the flag";
  EXPECT_TRUE(primary->IsPressed());
  // The still-held stick keeps steering; only a new press raises the flag again.
  Drag(0, p + glm::vec2(0, 75));
  EXPECT_NEAR(primary->Vertical(), -0.5f, 1e-4f);
  EXPECT_FALSE(Joystick::isHeld);
  Press(1, c);
  EXPECT_TRUE(Joystick::isHeld);
  Release(0, p);
  EXPECT_FALSE(Joystick::isHeld);
  EXPECT_TRUE(camera->IsPressed());
}

// A thumb on the stick and another finger on a button, as a player runs and jumps.
TEST_F(JoystickTest, ASecondFingerPressesAButtonWhileTheFirstSteers) {
  int clicks = 0;
  Button* jump = MakeButton(canvas, "JumpButtonClick", {1000, 300}, {190, 190}, &clicks);
  world.Step(1);
  const glm::vec2 p = Center(primary->gameObject()), b = Center(jump->gameObject());
  Press(0, p);
  Drag(0, p + glm::vec2(0, -75));
  // The second finger's press and release come between the first one's moves, some in the
  // same frame, as a browser delivers them.
  Input::PointerMove(0, p + glm::vec2(0, -90));
  // No step since the move above, so the move and this press reach the same frame; 90 px up then
  // reads 90 / 150 = 0.6.
  Input::PointerDown(1, b);
  world.Step(1);
  EXPECT_NEAR(primary->Vertical(), 0.6f, 1e-4f);
  EXPECT_EQ(clicks, 0) << "a button acts on the release";
  Input::PointerMove(0, p + glm::vec2(0, -105));
  Input::PointerUp(1, b);
  // Both moves around the button's release fall into one frame and the last one counts: 120 / 150
  // = 0.8, not the 0.7 of the first.
  Input::PointerMove(0, p + glm::vec2(0, -120));
  world.Step(1);
  EXPECT_EQ(clicks, 1);
  EXPECT_NEAR(primary->Vertical(), 0.8f, 1e-4f) << "the thumb still steers";
  EXPECT_TRUE(Joystick::isHeld) << "a button's release is not a stick's";
  EXPECT_TRUE(primary->IsPressed());
  world.Step(3);
  EXPECT_EQ(clicks, 1) << "one tap, one click";
  EXPECT_NEAR(primary->Vertical(), 0.8f, 1e-4f) << "the stick stays where the thumb holds it";
  Release(0, p + glm::vec2(0, -120));
  EXPECT_FALSE(Joystick::isHeld);
  EXPECT_EQ(primary->Direction(), glm::vec2(0));
  EXPECT_EQ(clicks, 1);
}

TEST_F(JoystickTest, DeactivatingAHeldStickReleasesIt) {
  Press(0, Center(primary->gameObject()) + glm::vec2(100, 0));
  ASSERT_TRUE(Joystick::isHeld);
  // No step follows, so the release has to happen within SetActive itself. An inactive stick also
  // drops out of the lookup by name.
  primary->gameObject()->SetActive(false);
  EXPECT_FALSE(Joystick::isHeld);
  EXPECT_EQ(Joystick::Find("PrimaryJoyStick"), nullptr);
  EXPECT_EQ(Joystick::AxesOf("PrimaryJoyStick"), glm::vec2(0)) << "no stick of that name reads 0";
  primary->gameObject()->SetActive(true);
  // Finger 0 never went up, yet the stick comes back centred instead of resuming its old
  // deflection of 100 / 150.
  EXPECT_EQ(primary->Direction(), glm::vec2(0));
}

TEST_F(JoystickTest, WasdAndArrowsDriveThePrimaryStick) {
  struct Case {
    std::vector<const char*> keys;
    glm::vec2 axes;
  };
  const float d = std::sqrt(0.5f);
  // Two perpendicular keys give a vector of length 1, opposite keys cancel to 0, and two keys for
  // the same direction count once, so w with up reads 1 and not 2.
  const Case cases[] = {
      {{"w"}, {0, 1}},      {{"up"}, {0, 1}},
      {{"s"}, {0, -1}},     {{"down"}, {0, -1}},
      {{"a"}, {-1, 0}},     {{"left"}, {-1, 0}},
      {{"d"}, {1, 0}},      {{"right"}, {1, 0}},
      {{"w", "d"}, {d, d}}, {{"down", "left"}, {-d, -d}},
      {{"a", "d"}, {0, 0}}, {{"w", "up"}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.front());
    for (const char* k : c.keys) Input::KeyDown(k);
    world.Step(1);
    EXPECT_NEAR(primary->Horizontal(), c.axes.x, 1e-5f);
    EXPECT_NEAR(primary->Vertical(), c.axes.y, 1e-5f);
    // This holds for a with d too: the flag depends on a key being down, not on the axes being
    // other than 0.
    EXPECT_TRUE(Joystick::isHeld) << "any steering key holds the stick";
    EXPECT_EQ(camera->Direction(), glm::vec2(0)) << "keys drive only the primary stick";
    for (const char* k : c.keys) Input::KeyUp(k);
    world.Step(1);
    EXPECT_EQ(primary->Direction(), glm::vec2(0));
    EXPECT_FALSE(Joystick::isHeld);
  }
}

TEST_F(JoystickTest, FirstKeyDownHoldsAndLastKeyUpReleases) {
  Input::KeyDown("w");
  world.Step(1);
  Input::KeyDown("right");
  world.Step(1);
  Input::KeyUp("w");
  world.Step(1);
  EXPECT_TRUE(Joystick::isHeld);
  EXPECT_EQ(primary->Direction(), glm::vec2(1, 0));
  Input::KeyUp("right");
  world.Step(1);
  EXPECT_FALSE(Joystick::isHeld);
  // A tap between two frames still steers for one frame.
  Input::KeyDown("a");
  Input::KeyUp("a");
  world.Step(1);
  EXPECT_EQ(primary->Direction(), glm::vec2(-1, 0));
  world.Step(1);
  EXPECT_EQ(primary->Direction(), glm::vec2(0));
  EXPECT_FALSE(Joystick::isHeld);
}

TEST_F(JoystickTest, TypingIntoAFieldDoesNotSteer) {
  InputField* field = theme::MakeInputField(canvas->transform(), "inputField", "Name",
                                            theme::Place::At({0, 0}, {700, 100}, {500, 100}));
  world.Step(1);
  field->ActivateInputField();
  // The key and the text it produces are separate inputs: the field takes the text while the stick
  // ignores the key. No KeyUp follows, because the last part needs w still down.
  Input::KeyDown("w");
  Input::TextInput("w");
  world.Step(1);
  EXPECT_EQ(field->text(), "w");
  EXPECT_EQ(primary->Direction(), glm::vec2(0));
  EXPECT_FALSE(Joystick::isHeld);
  // Once editing ends, a key still down steers again.
  field->DeactivateInputField();
  world.Step(1);
  EXPECT_EQ(primary->Direction(), glm::vec2(0, 1));
  EXPECT_TRUE(Joystick::isHeld);
}

TEST_F(JoystickTest, DriverSetsAxesThatStayUntilChanged) {
  EXPECT_TRUE(SetJoystick("PrimaryJoyStick", 2.0f, std::numeric_limits<float>::quiet_NaN(), true));
  world.Step(5);
  EXPECT_EQ(primary->Direction(), glm::vec2(1, 0)) << "clamped, NaN read as 0, and kept";
  EXPECT_TRUE(Joystick::isHeld);
  // The last argument sets the shared flag, so false for the camera stick clears it although the
  // primary stick was set as held.
  EXPECT_TRUE(SetJoystick("MoveCamera", 0.0f, -0.25f, false));
  EXPECT_EQ(camera->Direction(), glm::vec2(0, -0.25f));
  EXPECT_FALSE(Joystick::isHeld);
  // An unknown name returns false and leaves the flag alone, even though true is passed.
  EXPECT_FALSE(SetJoystick("NoSuchStick", 1, 1, true));
  EXPECT_FALSE(Joystick::isHeld);
}

TEST_F(JoystickTest, AFloatingStickComesToThePressAndGoesBackOnRelease) {
  // With size zero the area is just the span between its anchors: the left half of the canvas from
  // 30% down to the bottom, or x 0 to 960 and y 324 to 1080 at 1920×1080.
  theme::Place area;
  area.anchorMin = {0.0f, 0.3f};
  area.anchorMax = {0.5f, 1.0f};
  area.size = {0.0f, 0.0f};
  Joystick* floating = theme::MakeFloatingJoystick(canvas->transform(), "Floating", area,
                                                   theme::Place::At({0, 1}, {90, -80}, {300, 300}));
  world.Step(1);
  GameObject* disc = floating->background->gameObject();
  const glm::vec2 rest = Center(disc);
  const glm::vec2 press{600.0f, 500.0f};  // well inside the area, away from the disc
  Press(3, press);
  EXPECT_TRUE(Joystick::isHeld);
  EXPECT_NEAR(glm::distance(Center(disc), press), 0.0f, 0.5f) << "the disc comes to the thumb";
  EXPECT_EQ(floating->Direction(), glm::vec2(0)) << "and reads 0 where it landed";
  Drag(3, press + glm::vec2(75, 0));
  EXPECT_NEAR(floating->Horizontal(), 0.5f, 1e-3f);
  EXPECT_NEAR(floating->Vertical(), 0.0f, 1e-3f);
  EXPECT_NEAR((Center(floating->handle->gameObject()) - Center(disc)).x, 0.5f * kRadius, 0.01f);
  // Measured from where the press landed, (5, 8) is 9.4 px, or 0.06 of the radius, so the axis
  // drops from 0.5 to 0.
  Drag(3, press + glm::vec2(5, 8));
  EXPECT_EQ(floating->Direction(), glm::vec2(0)) << "the dead zone is the same";
  Release(3, press);
  EXPECT_FALSE(Joystick::isHeld);
  EXPECT_NEAR(glm::distance(Center(disc), rest), 0.0f, 0.01f);

  // A press outside the area is not the stick's.
  Press(4, {1500.0f, 900.0f});
  EXPECT_FALSE(floating->IsPressed());
  Release(4, {1500.0f, 900.0f});
}

}  // namespace
}  // namespace tov::ui::testing
