#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/core/log.h"
#include "platform/physics/physics_world.h"

namespace tov {
namespace {

using Events = std::vector<TriggerEvent>;

// A trigger box at the origin and a small "player" box that the test moves around.
class Triggers : public ::testing::Test {
 protected:
  void SetUp() override {
    Debug::SetEcho(false);
    BodyDesc t;
    t.shape = ShapeDesc::Box({0, 0, 0}, {2, 2, 2});
    t.isTrigger = true;
    t.isStatic = true;
    t.layer = 1;
    trigger = world.Add(t);
    BodyDesc p;
    p.shape = ShapeDesc::Capsule({0, 0, 0}, 0.3f, 1.0f, 1);
    p.position = {5, 0, 0};
    p.layer = 2;
    player = world.Add(p);
    moving.insert(player);
  }

  void MovePlayer(glm::vec3 pos) {
    world.SetTransform(player, pos, glm::quat(1, 0, 0, 0), {1, 1, 1});
  }

  Events Step() {
    return world.StepTriggers([this](BodyId id) { return moving.count(id) > 0; });
  }

  TriggerEvent Ev(TriggerPhase phase) const { return {phase, trigger, player}; }

  PhysicsWorld world;
  BodyId trigger, player;
  std::set<BodyId> moving;
};

TEST_F(Triggers, EnterOnceStayEachStepExitWhenApart) {
  EXPECT_TRUE(Step().empty());
  MovePlayer({1.2f, 0, 0});  // capsule reaches x = 0.9: inside the box (x <= 1)
  EXPECT_EQ(Step(), Events{Ev(TriggerPhase::Enter)});
  EXPECT_EQ(Step(), Events{Ev(TriggerPhase::Stay)});
  MovePlayer({0, 0.5f, 0});
  EXPECT_EQ(Step(), Events{Ev(TriggerPhase::Stay)});
  MovePlayer({1.4f, 0, 0});  // capsule surface at x = 1.1: apart, though bounds are close
  EXPECT_EQ(Step(), Events{Ev(TriggerPhase::Exit)});
  EXPECT_TRUE(Step().empty());
}

// Only where a body stands at the step counts, not where it passed since the last one.
TEST_F(Triggers, AStepSeesTheBodyWhereItIsNow) {
  MovePlayer({1.2f, 0, 0});
  MovePlayer({5, 0, 0});
  EXPECT_TRUE(Step().empty());
  MovePlayer({-5, 0, 0});
  MovePlayer({0, 0.5f, 0});
  EXPECT_EQ(Step(), Events{Ev(TriggerPhase::Enter)});
  world.SetEnabled(player, false);
  MovePlayer({5, 0, 0});
  world.SetEnabled(player, true);
  EXPECT_EQ(Step(), Events{Ev(TriggerPhase::Exit)});
}

TEST_F(Triggers, NothingUnlessAMovingBodyIsInvolved) {
  MovePlayer({0, 0, 0});
  moving.clear();
  EXPECT_TRUE(Step().empty());
  // The trigger itself may be the moving one.
  moving.insert(trigger);
  EXPECT_EQ(Step(), Events{Ev(TriggerPhase::Enter)});
  moving.clear();
  EXPECT_EQ(Step(), Events{Ev(TriggerPhase::Exit)});
}

TEST_F(Triggers, DisablingEitherSideExitsAndEnablingEntersAgain) {
  MovePlayer({0, 0, 0});
  ASSERT_EQ(Step(), Events{Ev(TriggerPhase::Enter)});
  for (BodyId side : {player, trigger}) {
    world.SetEnabled(side, false);
    EXPECT_EQ(Step(), Events{Ev(TriggerPhase::Exit)});
    EXPECT_TRUE(Step().empty());
    world.SetEnabled(side, true);
    EXPECT_EQ(Step(), Events{Ev(TriggerPhase::Enter)});
  }
}

TEST_F(Triggers, RemovedBodyExitsOnTheNextStep) {
  MovePlayer({0, 0, 0});
  ASSERT_EQ(Step(), Events{Ev(TriggerPhase::Enter)});
  world.Remove(player);
  EXPECT_EQ(Step(), Events{Ev(TriggerPhase::Exit)});
  EXPECT_TRUE(Step().empty());
}

TEST_F(Triggers, LayerMatrixIsHonoured) {
  MovePlayer({0, 0, 0});
  world.IgnoreLayerCollision(1, 2);
  EXPECT_TRUE(Step().empty());
  world.IgnoreLayerCollision(1, 2, false);
  EXPECT_EQ(Step(), Events{Ev(TriggerPhase::Enter)});
  world.IgnoreLayerCollision(2, 1);  // either order
  EXPECT_EQ(Step(), Events{Ev(TriggerPhase::Exit)});
  world.IgnoreLayerCollision(2, 1, false);
  world.SetLayer(player, 4);  // still interacts with 1
  EXPECT_EQ(Step(), Events{Ev(TriggerPhase::Enter)});
}

TEST_F(Triggers, ManyPairsComeSortedAndTwoTriggersMakeTwoPairs) {
  // A second, moving trigger sphere and a second moving solid, created after the first two.
  BodyDesc s;
  s.shape = ShapeDesc::Sphere({0, 0, 0}, 0.5f);
  s.position = {0.5f, 0, 0};
  s.isTrigger = true;
  const BodyId sensor = world.Add(s);
  BodyDesc b;
  b.shape = ShapeDesc::Box({0, 0, 0}, {0.4f, 0.4f, 0.4f});
  b.position = {-0.5f, 0, 0};
  const BodyId crate = world.Add(b);
  moving.insert(sensor);
  moving.insert(crate);
  MovePlayer({0.6f, 0, 0});
  // trigger: touches player, sensor, crate. sensor (x 0..1): touches trigger, player; the
  // crate (x -0.7..-0.3) is apart from it. Player and crate are no triggers.
  const Events want = {
      {TriggerPhase::Enter, trigger, player}, {TriggerPhase::Enter, trigger, sensor},
      {TriggerPhase::Enter, trigger, crate},  {TriggerPhase::Enter, sensor, trigger},
      {TriggerPhase::Enter, sensor, player},
  };
  EXPECT_EQ(Step(), want);
  world.SetTransform(crate, {3, 0, 0}, glm::quat(1, 0, 0, 0), {1, 1, 1});
  const Events next = {
      {TriggerPhase::Stay, trigger, player}, {TriggerPhase::Stay, trigger, sensor},
      {TriggerPhase::Exit, trigger, crate},  {TriggerPhase::Stay, sensor, trigger},
      {TriggerPhase::Stay, sensor, player},
  };
  EXPECT_EQ(Step(), next);
}

// A body put where a removed one was is a new body to its triggers, even when it gets the
// old one's slot: the old pair exits, the new one enters.
TEST_F(Triggers, ABodyInAReusedSlotEntersAfresh) {
  MovePlayer({0, 0, 0});
  ASSERT_EQ(Step(), Events{Ev(TriggerPhase::Enter)});
  BodyDesc p;
  p.shape = ShapeDesc::Capsule({0, 0, 0}, 0.3f, 1.0f, 1);
  p.layer = 2;
  for (int round = 0; round < 4; ++round) {
    world.Remove(player);
    moving.erase(player);
    const BodyId old = player;
    player = world.Add(p);
    moving.insert(player);
    EXPECT_NE(player, old);
    const Events want = {{TriggerPhase::Exit, trigger, old}, Ev(TriggerPhase::Enter)};
    Events got = Step();
    std::sort(got.begin(), got.end(), [](const TriggerEvent& a, const TriggerEvent& b) {
      return a.phase != b.phase ? a.phase == TriggerPhase::Exit : a.other < b.other;
    });
    EXPECT_EQ(got, want) << "round " << round;
    EXPECT_EQ(Step(), Events{Ev(TriggerPhase::Stay)});
  }
}

// A level's worth of bodies removed and added again, step after step, reuses the slots: ids
// stay within a small multiple of the bodies alive, so a step costs the same on the 100th
// reload as on the first.
TEST_F(Triggers, SlotsAreReusedAcrossReloads) {
  BodyDesc coin;
  coin.shape = ShapeDesc::Sphere({0, 0, 0}, 0.3f);
  coin.isTrigger = true;
  coin.isStatic = true;
  BodyDesc wall;
  wall.shape = ShapeDesc::Box({0, 0, 0}, {1, 1, 1});
  wall.isStatic = true;
  constexpr int kLevel = 50;
  std::uint32_t highest = 0;
  for (int reload = 0; reload < 100; ++reload) {
    std::vector<BodyId> level;
    for (int i = 0; i < kLevel; ++i) {
      BodyDesc& d = i % 2 ? coin : wall;
      d.position = {static_cast<float>(i) * 0.5f, 0, 0};
      level.push_back(world.Add(d));
      highest = std::max(highest, level.back().value);
    }
    MovePlayer({static_cast<float>(reload % kLevel) * 0.5f, 0, 0});
    EXPECT_FALSE(Step().empty());
    for (BodyId id : level) world.Remove(id);
    Step();
  }
  EXPECT_EQ(world.BodyCount(), 2u);
  EXPECT_LE(highest, 2u + 2u * kLevel);
}

}  // namespace
}  // namespace tov
