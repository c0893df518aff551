// The prop finder's cone and trigger, and the disguise: the copy, its size by map, the
// shape button and the layer of a disguised player.
#include "player/shape_shift_manager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "match/game_manager.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "player/field_of_view.h"
#include "player/sphere_detection.h"
#include "player_rig.h"
#include "support/test_world.h"

namespace tov {
namespace {

using test::Block;
using test::PlayerRig;

struct ShapeShiftTest : ::testing::Test {
  test::TestWorld world;
  // Held by pointer so that SetUp and TearDown can run again inside a test, each time with a new
  // rig.
  PlayerRig* rig = nullptr;
  FieldOfView* fov = nullptr;
  ShapeShiftManager* shifter = nullptr;
  GameObject* button = nullptr;
  SphereCollider* sensorVolume = nullptr;

  void SetUp() override {
    Prefs::Open(world.dataDir() + "/prefs.db");
    ui::Input::Clear();
    ui::Joystick::isHeld = false;
    GameManager::selectedMap = Maps::Mall;
    rig = new PlayerRig();
    ConstructionScope scope;
    fov = rig->player->AddComponent<FieldOfView>();
    fov->viewRadius = 6.0f;
    fov->viewAngle = 180.0f;  // half of it: 90 degrees either side of +z
    fov->targetMask = LayerMask::GetMask({"Shapes"});
    fov->obstacleMask = LayerMask::GetMask({"Walls"});
    // The skins are already child 0, so the sensor starts as child 1. A disguise takes that place
    // for its copy, and the sensor moves back when the copy goes.
    GameObject* sensor = CreateGameObject("sensor", rig->player->transform());
    sensor->layer = LayerMask::NameToLayer("IgnoreRaycast");
    sensorVolume = sensor->AddComponent<SphereCollider>();
    sensorVolume->isTrigger = true;
    sensorVolume->radius = 1.5f;
    sensor->AddComponent<SphereDetection>()->usedLayer = fov->targetMask;
    shifter = rig->player->AddComponent<ShapeShiftManager>();
    button = CreateGameObject("shiftButton");
    // Hidden at first, so a button found active was turned on by the shifter.
    button->SetActive(false);
    shifter->shiftButton = button;
  }
  void TearDown() override {
    // The rig holds plain pointers, so deleting it frees the struct alone. The objects go with the
    // world's reset.
    delete rig;
    World::Reset();
    Prefs::Close();
    PlayerMovement::isGameEnded = false;
  }

  static GameObject* Prop(const std::string& name, glm::vec3 at) {
    BoxCollider* box = Block(name, at, {0.6f, 0.6f, 0.6f}, "Shapes");
    return box->gameObject();
  }
  // The player's centre is at (0, 1, 0) facing +z: a prop at this height lies level.
  static glm::vec3 AtDegrees(float degrees, float range) {
    // Angles run from +z towards +x: 90 at range 4 gives (4, 1, 0), and -30 gives about (-2, 1,
    // 3.46).
    const float r = glm::radians(degrees);
    return {range * std::sin(r), 1.0f, range * std::cos(r)};
  }
  std::vector<std::string> Found() const {
    std::vector<std::string> names;
    // A reference whose object is gone becomes "-", so the names keep the order and the length of
    // the list.
    for (const auto& t : fov->visibleTargets) names.push_back(t ? t->gameObject()->name : "-");
    return names;
  }
  void Settle() {
    world.Step(3);
    // Cleared after the steps, so that a value set during them does not hold the player still in
    // the test.
    PlayerMovement::isGameEnded = false;
  }
};

// Each of the other props fails one limit: "edge" sits exactly on the 90 degrees, "behind" is at
// 150, and "far" is 8 units away against a radius of 6. "inside" clears the angle by half a
// degree.
TEST_F(ShapeShiftTest, TheConeEndsJustInsideHalfTheViewAngle) {
  Prop("edge", {4.0f, 1.0f, 0.0f});  // 90 degrees off +z: exactly half the angle
  Prop("inside", AtDegrees(89.5f, 4.0f));
  Prop("behind", AtDegrees(150.0f, 4.0f));
  Prop("far", AtDegrees(0.0f, 8.0f));
  Settle();
  fov->FindVisibleTargets();
  EXPECT_EQ(Found(), std::vector<std::string>{"inside"});
}

TEST_F(ShapeShiftTest, AWallHidesAPropFromTheConeButNotFromTheTrigger) {
  // The wall stands at z = 2.5, between the player at z = 0 and the prop at z = 4.
  Block("Wall", {0.0f, 1.0f, 2.5f}, {4.0f, 3.0f, 0.2f}, "Walls");
  Prop("hidden", {0.0f, 1.0f, 4.0f});
  Settle();
  fov->FindVisibleTargets();
  EXPECT_TRUE(Found().empty());

  // Close enough to touch the sensor: the next physics step adds it, once.
  sensorVolume->radius = 3.8f;
  world.Step(2);
  EXPECT_EQ(Found(), std::vector<std::string>{"hidden"});
  world.Step(2);
  EXPECT_EQ(Found(), std::vector<std::string>{"hidden"}) << "a prop already listed is not added";
}

TEST_F(ShapeShiftTest, TheCopyIsOfTheFirstFindAtChildOneSizedByTheMap) {
  struct Row {
    Maps map;
    float scale;
  };
  for (const Row row :
       {Row{Maps::Mall, 1.0f}, Row{Maps::Home, 1.5f}, Row{Maps::PlayGround, 1.5f}}) {
    SCOPED_TRACE(NameOf(row.map));
    // The test framework runs these once around the whole test, so each row repeats them to get a
    // fresh world. The last row's world is left to the framework's own TearDown.
    TearDown();
    SetUp();
    // SetUp puts the map back to Mall, so the row's map has to be set after it.
    GameManager::selectedMap = row.map;
    GameObject* first = Prop("bench", AtDegrees(-30.0f, 4.0f));
    first->transform()->eulerAngles({0.0f, 35.0f, 0.0f});
    // The plant is nearer, 3 units against 4, and closer to straight ahead, 20 degrees against 30.
    // The bench is still expected, so neither distance nor angle decides which find is first.
    Prop("plant", AtDegrees(20.0f, 3.0f));
    Settle();
    world.StepSeconds(0.3);  // one search
    ASSERT_EQ(Found().front(), "bench");
    EXPECT_EQ(shifter->newShape.get(), first);
    EXPECT_TRUE(button->activeSelf());

    shifter->ShapeShiftButtonClick();
    EXPECT_FALSE(shifter->isInOriginalShape);
    Transform* copy = rig->player->transform()->GetChild(1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->gameObject()->name, "bench(Clone)");
    // The player's centre is one unit over its feet, so -1 puts the copy's origin on the floor.
    EXPECT_EQ(copy->localPosition(), glm::vec3(0.0f, -1.0f, 0.0f));
    EXPECT_NEAR(copy->localEulerAngles().y, 35.0f, 1e-3f) << "the prop's own turn is kept";
    EXPECT_FALSE(rig->player->transform()->GetChild(0)->gameObject()->activeSelf());
    world.StepSeconds(0.5);
    EXPECT_NEAR(copy->localScale().x, row.scale, 1e-4f);

    // Back: the copy goes, the character returns.
    shifter->ShapeShiftButtonClick();
    // The copy is removed at the end of a frame, so the children are read only after this step.
    world.Step();
    EXPECT_TRUE(shifter->isInOriginalShape);
    EXPECT_EQ(rig->player->transform()->GetChild(1)->gameObject()->name, "sensor");
    EXPECT_TRUE(rig->player->transform()->GetChild(0)->gameObject()->activeSelf());
  }
}

TEST_F(ShapeShiftTest, APressWithNothingFoundChangesNothing) {
  Settle();
  world.StepSeconds(0.3);
  EXPECT_FALSE(shifter->canShift);
  EXPECT_FALSE(button->activeSelf());
  shifter->ShapeShiftButtonClick();
  EXPECT_TRUE(shifter->isInOriginalShape);
  // The two are the skins and the sensor. A copy would make a third.
  EXPECT_EQ(rig->player->transform()->childCount(), 2);
}

TEST_F(ShapeShiftTest, ADisguisedPlayerKeepsTheButtonAndHidesOnlyWhileStill) {
  Prop("box", AtDegrees(0.0f, 3.0f));
  Settle();
  world.StepSeconds(0.3);
  shifter->ShapeShiftButtonClick();
  world.Step();
  EXPECT_EQ(LayerMask::LayerToName(rig->player->layer), "IgnoreRaycast");

  // Walk away from the prop: nothing is found any more, the button stays.
  for (glm::vec2 stick : {glm::vec2(0, -1), glm::vec2(1, 0), glm::vec2(0.7f, -0.7f)}) {
    PlayerRig::Stick(stick.x, stick.y, true);
    world.Step();
    EXPECT_EQ(LayerMask::LayerToName(rig->player->layer), "Player");
    world.Step(20);
    EXPECT_EQ(LayerMask::LayerToName(rig->player->layer), "Player");
    PlayerRig::Stick(0.0f, 0.0f, false);
    world.Step();
    EXPECT_EQ(LayerMask::LayerToName(rig->player->layer), "IgnoreRaycast")
        << "from the first grounded still frame";
  }
  // Three walks of 21 frames at 9 units a second end near (5.4, -5.4), about 10 units from the box
  // and beyond the radius of 6. The half second gives the search time to run again and find
  // nothing.
  world.StepSeconds(0.5);
  EXPECT_FALSE(shifter->canShift);
  EXPECT_TRUE(button->activeSelf());

  // In the own shape the player stays on "Player" standing still.
  shifter->ShapeShiftButtonClick();
  world.Step();
  EXPECT_EQ(LayerMask::LayerToName(rig->player->layer), "Player");
  // In disguise the button is the way back, so it stays without a find. In the own shape it needs
  // one, and none is in range.
  EXPECT_FALSE(button->activeSelf());
}

TEST_F(ShapeShiftTest, AFirstFindDestroyedSinceTheSearchKeepsThePropBefore) {
  GameObject* box = Prop("box", AtDegrees(0.0f, 3.0f));
  Settle();
  world.StepSeconds(0.3);
  ASSERT_EQ(shifter->newShape.get(), box);
  GameObject* other = Prop("other", AtDegrees(10.0f, 3.0f));
  // This reference turns false once the object is removed, which gives the list an entry that is
  // present but dead.
  Ref<Transform> gone = other->transform();
  Destroy(other);
  world.Step();  // removed at the end of this frame
  ASSERT_FALSE(gone);
  fov->visibleTargets.insert(fov->visibleTargets.begin(), gone);
  // The dead entry does not make this false, so it is not what keeps the shifter from looking at
  // the first find.
  ASSERT_TRUE(fov->CanSwitchShape());
  world.Step();
  EXPECT_EQ(shifter->newShape.get(), box);
}

}  // namespace
}  // namespace tov
