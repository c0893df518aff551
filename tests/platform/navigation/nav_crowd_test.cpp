/*
 * Drives a NavCrowd directly, without game objects, over a navmesh built once from the shared test
 * map. The fixture makes a new crowd for each test; a test then adds agents, gives them
 * destinations and advances time through Update, mostly in steps of 1/60 s. Between updates it
 * reads position, velocity, remaining distance and path state back through the agent's handle. The
 * mesh is shared and outlives the crowds built on it. Halting is tested as a parameterised suite,
 * because zero speed and the stopped flag must behave alike.
 */
#include "platform/navigation/nav_crowd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "nav_test_map.h"
#include "platform/core/log.h"

namespace tov {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Arrival is judged horizontally; heights carry the mesh's few centimetres of noise.
float Flat(glm::vec3 a, glm::vec3 b) {
  return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

// Open ground south of the wall, clear of everything.
const glm::vec3 kWest(-3, 0, -5);
// 15 m due +x of kWest, so an agent at 2 m/s needs at least 7.5 s and one at 3 m/s at least 5 s.
// The time limits below have to stay above that.
const glm::vec3 kEast(12, 0, -5);

class NavCrowdTest : public ::testing::Test {
 protected:
  // Runs once per suite, not per test. NavCrowdHaltTest inherits it and is a suite of its own, so
  // the mesh is built again there, after the teardown of the suite before it has cleared the
  // pointer.
  static void SetUpTestSuite() {
    Debug::SetEcho(false);
    std::string error;
    // Ownership passes to the raw static pointer here, and TearDownTestSuite has to delete it.
    mesh_ = NavMesh::Build(navtest::MakeInput(), &error).release();
    ASSERT_NE(mesh_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete mesh_;
    mesh_ = nullptr;
  }

  void SetUp() override {
    // The crowd is built on the shared mesh and goes away with the fixture object at the end of
    // each test, before the suite's teardown deletes that mesh.
    crowd_ = NavCrowd::Create(*mesh_, 16, 1.0f);
    ASSERT_NE(crowd_, nullptr);
  }

  // With acceleration 8 the default speed of 2 is reached after 2 / 8 = 0.25 s. A bad handle is
  // reported with EXPECT because ASSERT returns without a value and so can't be used in a function
  // that returns one.
  NavAgentHandle Add(glm::vec3 at, float speed = 2.0f, float stoppingDistance = 0.0f) {
    NavAgentParams p;
    p.speed = speed;
    p.acceleration = 8.0f;
    p.stoppingDistance = stoppingDistance;
    const NavAgentHandle h = crowd_->AddAgent(at, p);
    EXPECT_TRUE(h.Valid());
    return h;
  }

  // Steps until the agent has arrived or `seconds` ran out; calls `each` after every step.
  bool RunUntilArrived(NavAgentHandle h, float seconds, const std::function<void()>& each = {}) {
    // Arrival is tested after the update and after `each`, so the callback also sees the step on
    // which the agent arrives.
    for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
      crowd_->Update(kDt);
      if (each) each();
      if (crowd_->HasArrived(h)) return true;
    }
    return false;
  }

  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) crowd_->Update(kDt);
  }

  // Measures by advancing the whole crowd one step, so every call also moves the other agents and
  // uses up game time.
  float StepDisplacement(NavAgentHandle h) {
    const glm::vec3 before = crowd_->Position(h);
    crowd_->Update(kDt);
    return glm::distance(crowd_->Position(h), before);
  }

  static NavMesh* mesh_;
  std::unique_ptr<NavCrowd> crowd_;
};
NavMesh* NavCrowdTest::mesh_ = nullptr;

// Start and target lie 10 m apart on opposite sides of the wall, but the only way counted as legal
// leads through x 8 to 10. Even the shortest such detour is about 18.9 m, or 5.4 s at 3.5 m/s.
TEST_F(NavCrowdTest, AgentWalksThroughTheDoorwayWithoutTouchingSolids) {
  const NavAgentHandle h = Add({0, 0, -5}, 3.5f);
  const glm::vec3 target(0, 0, 5);
  EXPECT_EQ(crowd_->RemainingDistance(h), kNavNoDistance);  // nothing asked yet
  ASSERT_TRUE(crowd_->SetDestination(h, target));
  // The path has to be ready when SetDestination returns, so the planned length can be compared
  // before any update has run.
  EXPECT_FALSE(crowd_->PathPending(h));
  EXPECT_EQ(crowd_->PathState(h), NavAgentPath::Complete);
  const float planned = mesh_->CalculatePath({0, 0, -5}, target).Length();
  EXPECT_NEAR(crowd_->RemainingDistance(h), planned, 0.3f);

  int touches = 0;
  int crossings = 0;
  float lastRemaining = crowd_->RemainingDistance(h);
  int increases = 0;
  const bool arrived = RunUntilArrived(h, 20.0f, [&] {
    const glm::vec3 p = crowd_->Position(h);
    if (navtest::NearSolid(p, 0.25f)) ++touches;
    // Within half a metre of z = 0 the agent must be in the doorway. A position of (3, 0, 0.2)
    // counts as a crossing through the wall, (9, 0, 0.2) does not.
    if (p.z > -0.5f && p.z < 0.5f && (p.x < 8.0f || p.x > 10.0f)) ++crossings;
    const float remaining = crowd_->RemainingDistance(h);
    // Compared with the step before, not with the start, so a detour that makes the distance grow
    // is caught wherever it happens. The 0.05 absorbs small jitter.
    if (remaining > lastRemaining + 0.05f) ++increases;
    lastRemaining = remaining;
  });
  ASSERT_TRUE(arrived);
  EXPECT_EQ(touches, 0);
  EXPECT_EQ(crossings, 0);
  EXPECT_EQ(increases, 0);
  EXPECT_LE(Flat(crowd_->Position(h), target), kNavArriveEpsilon + 1e-3f);
  EXPECT_NEAR(crowd_->Position(h).y, 0.0f, 0.1f);
  EXPECT_LE(crowd_->RemainingDistance(h), kNavArriveEpsilon + 0.1f);
  EXPECT_EQ(crowd_->Velocity(h), glm::vec3(0.0f));
  // It stays put once there.
  const glm::vec3 there = crowd_->Position(h);
  Run(1.0f);
  // Exact equality on purpose: an arrived agent must not creep at all. Arrival also leaves the
  // path and the destination in place; ResetPath is what clears them.
  EXPECT_EQ(crowd_->Position(h), there);
  EXPECT_TRUE(crowd_->HasPath(h));
  ASSERT_TRUE(crowd_->Destination(h).has_value());
  EXPECT_LT(glm::distance(*crowd_->Destination(h), target), 0.05f);
}

TEST_F(NavCrowdTest, StoppingDistanceEndsTheWalkEarly) {
  const NavAgentHandle h = Add(kWest, 3.0f, 2.0f);
  ASSERT_TRUE(crowd_->SetDestination(h, kEast));
  ASSERT_TRUE(RunUntilArrived(h, 15.0f));
  const float d = Flat(crowd_->Position(h), kEast);
  EXPECT_LE(d, 2.0f + 1e-3f);
  // The lower bound catches an agent that walks on inside the ring. A step at 3 m/s is 0.05 m, so
  // a prompt halt ends only slightly below 2.
  EXPECT_GT(d, 1.8f);
}

TEST_F(NavCrowdTest, SpeedDropAppliesOnTheNextUpdate) {
  const NavAgentHandle h = Add(kWest, 2.0f);
  ASSERT_TRUE(crowd_->SetDestination(h, kEast));
  Run(1.5f);  // long past the acceleration
  const float fast = StepDisplacement(h);
  // One step at 2 m/s is about 0.033 m. After the drop to 1 the next step must be half of that,
  // with no braking phase in between.
  EXPECT_NEAR(fast, 2.0f * kDt, 0.1f * kDt);
  ASSERT_TRUE(crowd_->SetSpeed(h, 1.0f));
  const float slow = StepDisplacement(h);
  EXPECT_NEAR(slow / fast, 0.5f, 0.05f);
  EXPECT_NEAR(glm::length(crowd_->Velocity(h)), 1.0f, 0.05f);
  EXPECT_EQ(crowd_->Params(h).speed, 1.0f);
  // A higher speed is reached through the acceleration.
  ASSERT_TRUE(crowd_->SetSpeed(h, 3.0f));
  // From 1 to 3 m/s at acceleration 8 takes 0.25 s, so half a second is enough to be at full speed
  // again.
  Run(0.5f);
  EXPECT_NEAR(StepDisplacement(h), 3.0f * kDt, 0.1f * kDt);
}

// The two ways to hold an agent. Each TEST_P below runs once with either of them.
enum class Halt { ZeroSpeed, Stopped };

class NavCrowdHaltTest : public NavCrowdTest, public ::testing::WithParamInterface<Halt> {
 protected:
  // A failed ASSERT in here leaves only this helper; the calling test goes on.
  void HaltAgent(NavAgentHandle h) {
    if (GetParam() == Halt::ZeroSpeed) {
      ASSERT_TRUE(crowd_->SetSpeed(h, 0.0f));
    } else {
      ASSERT_TRUE(crowd_->SetStopped(h, true));
    }
  }
  void Resume(NavAgentHandle h) {
    if (GetParam() == Halt::ZeroSpeed) {
      // Halting overwrote the speed with 0, so it has to be given again. 2 is the speed the
      // resumed agent was added with.
      ASSERT_TRUE(crowd_->SetSpeed(h, 2.0f));
    } else {
      ASSERT_TRUE(crowd_->SetStopped(h, false));
    }
  }
};

TEST_P(NavCrowdHaltTest, StandsStillKeepsTheDestinationAndResumes) {
  const NavAgentHandle h = Add(kWest, 2.0f);
  ASSERT_TRUE(crowd_->SetDestination(h, kEast));
  Run(1.0f);
  HaltAgent(h);
  // Read before any update, so the very first step after the halt must already stand still. An
  // agent that glides to a stop would fail.
  const glm::vec3 held = crowd_->Position(h);
  const float remaining = crowd_->RemainingDistance(h);
  int moved = 0;
  for (int i = 0; i < 120; ++i) {
    crowd_->Update(kDt);
    if (crowd_->Position(h) != held) ++moved;
    if (crowd_->Velocity(h) != glm::vec3(0.0f)) ++moved;
  }
  EXPECT_EQ(moved, 0);
  EXPECT_TRUE(crowd_->HasPath(h));
  // Standing still short of the destination must not be taken for arrival.
  EXPECT_FALSE(crowd_->HasArrived(h));
  ASSERT_TRUE(crowd_->Destination(h).has_value());
  EXPECT_LT(glm::distance(*crowd_->Destination(h), kEast), 0.05f);
  EXPECT_NEAR(crowd_->RemainingDistance(h), remaining, 1e-3f);

  Resume(h);
  crowd_->Update(kDt);
  // Starting from rest, a single step covers only millimetres, so any movement at all is accepted.
  EXPECT_GT(glm::distance(crowd_->Position(h), held), 0.0f);
  ASSERT_TRUE(RunUntilArrived(h, 10.0f));
  EXPECT_LE(Flat(crowd_->Position(h), kEast), kNavArriveEpsilon + 1e-3f);
}

TEST_P(NavCrowdHaltTest, IsNotPushedByOtherAgents) {
  // Halfway between kWest (x -3) and kEast (x 12), so the walker coming from the west meets the
  // held agent after 7.5 m.
  const glm::vec3 middle(4.5f, 0, -5);
  const NavAgentHandle still = Add(middle, 2.0f);
  ASSERT_TRUE(crowd_->SetDestination(still, kEast));
  HaltAgent(still);
  const glm::vec3 held = crowd_->Position(still);
  // One agent starts half inside it (the crowd separates overlapping agents), another
  // heads for the very spot it stands on.
  const NavAgentHandle overlapping = Add(middle + glm::vec3(0.3f, 0, 0.1f), 2.0f);
  ASSERT_TRUE(crowd_->SetDestination(overlapping, kEast));
  const NavAgentHandle walker = Add(kWest, 3.0f);
  ASSERT_TRUE(crowd_->SetDestination(walker, middle));
  int moved = 0;
  float closest = 1e9f;
  // The walker needs about 2.5 s to get there. The rest of the 8 s keeps it pressing against the
  // held agent.
  for (int i = 0; i < static_cast<int>(8.0f / kDt); ++i) {
    crowd_->Update(kDt);
    if (crowd_->Position(still) != held) ++moved;
    closest = std::min(closest, Flat(crowd_->Position(walker), held));
  }
  EXPECT_EQ(moved, 0);
  EXPECT_LT(closest, 1.1f);  // two 0.5 m agents: it did run into it
  EXPECT_GT(Flat(crowd_->Position(overlapping), held), 1.0f);  // it got out of the way
}

INSTANTIATE_TEST_SUITE_P(Modes, NavCrowdHaltTest, ::testing::Values(Halt::ZeroSpeed, Halt::Stopped),
                         [](const auto& info) {
                           // The returned text becomes the suffix of the test's name, so it has to
                           // be unique and free of spaces.
                           return info.param == Halt::ZeroSpeed ? "ZeroSpeed" : "Stopped";
                         });

TEST_F(NavCrowdTest, ZeroOrNegativeTimeMovesNothing) {
  const NavAgentHandle h = Add(kWest, 2.0f);
  ASSERT_TRUE(crowd_->SetDestination(h, kEast));
  Run(0.5f);
  const glm::vec3 at = crowd_->Position(h);
  const glm::vec3 v = crowd_->Velocity(h);
  // The agent must be moving here, or an update that wrongly clears the velocity would go
  // unnoticed.
  ASSERT_GT(glm::length(v), 0.5f);
  // NaN compares false with everything, so a plain `dt <= 0` test would let it through. It needs
  // its own case.
  for (float dt : {0.0f, -kDt, std::nanf("")}) {
    crowd_->Update(dt);
    EXPECT_EQ(crowd_->Position(h), at) << dt;
    EXPECT_EQ(crowd_->Velocity(h), v) << dt;
  }
}

TEST_F(NavCrowdTest, LongFramesStayOnTheMeshAndArrive) {
  const NavAgentHandle h = Add({0, 0, -5}, 3.5f);
  ASSERT_TRUE(crowd_->SetDestination(h, {0, 0, 5}));
  for (int i = 0; i < 40; ++i) {
    // At 3.5 m/s a frame of 0.25 s is up to 0.875 m of travel. 40 of them give 10 s, against at
    // least 5.4 s for the route through the doorway.
    crowd_->Update(0.25f);
    const glm::vec3 p = crowd_->Position(h);
    EXPECT_FALSE(navtest::NearSolid(p, 0.25f)) << p.x << ", " << p.z;
    EXPECT_FALSE(p.z > -0.5f && p.z < 0.5f && (p.x < 8.0f || p.x > 10.0f)) << p.x << ", " << p.z;
  }
  EXPECT_TRUE(crowd_->HasArrived(h));
}

TEST_F(NavCrowdTest, EnclosedRoomIsReachedOnlyPartly) {
  const NavAgentHandle h = Add({0, 0, -5}, 3.5f);
  // The call succeeds although the centre can't be reached; only the path state tells that the
  // route ends early.
  ASSERT_TRUE(crowd_->SetDestination(h, navtest::kRoomCenter));
  EXPECT_EQ(crowd_->PathState(h), NavAgentPath::Partial);
  int inside = 0;
  RunUntilArrived(h, 15.0f, [&] {
    const glm::vec3 d = glm::abs(crowd_->Position(h) - navtest::kRoomCenter);
    // The larger of the x and z offsets measures distance from the centre of a square room, so
    // this counts positions inside it or within 0.2 m of its inner edge.
    if (std::max(d.x, d.z) < navtest::kRoomInnerHalf + 0.2f) ++inside;
  });
  EXPECT_EQ(inside, 0);
  EXPECT_TRUE(crowd_->HasArrived(h));  // at the reachable end, outside the room
  EXPECT_GT(glm::distance(crowd_->Position(h), navtest::kRoomCenter), navtest::kRoomInnerHalf);
}

TEST_F(NavCrowdTest, DestinationOffTheMeshIsRefusedAndTheOldOneKept) {
  const NavAgentHandle h = Add(kWest, 2.0f);
  ASSERT_TRUE(crowd_->SetDestination(h, kEast));
  EXPECT_FALSE(crowd_->SetDestination(h, {60, 0, 60}));
  ASSERT_TRUE(crowd_->Destination(h).has_value());
  EXPECT_LT(glm::distance(*crowd_->Destination(h), kEast), 0.05f);
  // A point a little off the mesh (inside a wall) snaps onto it.
  ASSERT_TRUE(crowd_->SetDestination(h, {-4, 0, 0.1f}));
  const glm::vec3 snapped = *crowd_->Destination(h);
  EXPECT_FALSE(navtest::NearSolid(snapped, 0.25f));
}

TEST_F(NavCrowdTest, WarpMovesAndKeepsTheDestination) {
  const NavAgentHandle h = Add(kWest, 3.0f);
  ASSERT_TRUE(crowd_->SetDestination(h, {0, 0, 5}));  // behind the wall
  Run(0.5f);
  ASSERT_TRUE(crowd_->Warp(h, {2, 0, 8}));
  EXPECT_LT(Flat(crowd_->Position(h), glm::vec3(2, 0, 8)), 0.01f);
  EXPECT_NEAR(crowd_->Position(h).y, 0.0f, 0.1f);
  EXPECT_EQ(crowd_->Velocity(h), glm::vec3(0.0f));
  // The route is planned anew inside Warp: no update runs between the warp and these checks. From
  // (2, 8) to (0, 5) is about 3.6 m.
  EXPECT_EQ(crowd_->PathState(h), NavAgentPath::Complete);
  // Now on the same side as the destination: the rest is about the straight line.
  EXPECT_NEAR(crowd_->RemainingDistance(h), glm::distance(glm::vec3(2, 0, 8), glm::vec3(0, 0, 5)),
              0.3f);
  ASSERT_TRUE(RunUntilArrived(h, 5.0f));

  const glm::vec3 at = crowd_->Position(h);
  EXPECT_FALSE(crowd_->Warp(h, {60, 0, 60}));
  EXPECT_EQ(crowd_->Position(h), at);
}

TEST_F(NavCrowdTest, ResetPathForgetsTheDestination) {
  const NavAgentHandle h = Add(kWest, 2.0f);
  ASSERT_TRUE(crowd_->SetDestination(h, kEast));
  Run(0.5f);
  ASSERT_TRUE(crowd_->ResetPath(h));
  EXPECT_FALSE(crowd_->Destination(h).has_value());
  EXPECT_FALSE(crowd_->HasPath(h));
  EXPECT_EQ(crowd_->RemainingDistance(h), kNavNoDistance);
  // Taken while the agent was still under way a moment ago, so ResetPath has to drop its speed as
  // well as its path.
  const glm::vec3 at = crowd_->Position(h);
  Run(0.5f);
  EXPECT_EQ(crowd_->Position(h), at);
}

TEST_F(NavCrowdTest, RemovedHandlesAreRefused) {
  const NavAgentHandle first = Add(kWest);
  ASSERT_TRUE(crowd_->RemoveAgent(first));
  EXPECT_FALSE(crowd_->Contains(first));
  const NavAgentHandle second = Add(kWest);
  // The newcomer stands where the first agent stood. Its handle must still differ, or a stale
  // handle could steer it.
  EXPECT_NE(first, second);
  const std::size_t before = Debug::LineCount();
  EXPECT_FALSE(crowd_->SetDestination(first, kEast));
  EXPECT_FALSE(crowd_->SetSpeed(first, 1.0f));
  EXPECT_FALSE(crowd_->RemoveAgent(first));
  EXPECT_GT(Debug::LineCount(), before);
  EXPECT_EQ(crowd_->AgentCount(), 1);
  EXPECT_FALSE(crowd_->Destination(second).has_value());  // untouched by the stale calls
  EXPECT_EQ(crowd_->Params(second).speed, 2.0f);
}

TEST_F(NavCrowdTest, AgentFarFromTheMeshIsNotAdded) {
  const std::size_t before = Debug::LineCount();
  EXPECT_FALSE(crowd_->AddAgent({60, 0, 60}, NavAgentParams{}).Valid());
  EXPECT_TRUE(Debug::Contains("agent not added"));
  // The text alone could come from an earlier line in the log; the higher count shows that this
  // call wrote one.
  EXPECT_GT(Debug::LineCount(), before);
  EXPECT_EQ(crowd_->AgentCount(), 0);
}

TEST_F(NavCrowdTest, BadSettingsAreRefused) {
  const NavAgentHandle h = Add(kWest, 2.0f);
  EXPECT_FALSE(crowd_->SetSpeed(h, -1.0f));
  EXPECT_FALSE(crowd_->SetSpeed(h, std::nanf("")));
  // Zero is refused for the acceleration, while zero speed and zero stopping distance are valid
  // settings.
  EXPECT_FALSE(crowd_->SetAcceleration(h, 0.0f));
  EXPECT_FALSE(crowd_->SetStoppingDistance(h, -0.5f));
  EXPECT_EQ(crowd_->Params(h).speed, 2.0f);
  EXPECT_EQ(crowd_->Params(h).acceleration, 8.0f);
  EXPECT_EQ(crowd_->Params(h).stoppingDistance, 0.0f);
}

TEST_F(NavCrowdTest, AgentsPassEachOtherHeadOn) {
  const NavAgentHandle a = Add(kWest, 3.0f);
  const NavAgentHandle b = Add(kEast, 3.0f);
  ASSERT_TRUE(crowd_->SetDestination(a, kEast));
  ASSERT_TRUE(crowd_->SetDestination(b, kWest));
  float closest = 1e9f;
  for (int i = 0; i < static_cast<int>(12.0f / kDt); ++i) {
    crowd_->Update(kDt);
    // Both walk the same line in opposite directions, so without avoidance this distance would
    // fall to nearly zero.
    closest = std::min(closest, glm::distance(crowd_->Position(a), crowd_->Position(b)));
    if (crowd_->HasArrived(a) && crowd_->HasArrived(b)) break;
  }
  EXPECT_TRUE(crowd_->HasArrived(a));
  EXPECT_TRUE(crowd_->HasArrived(b));
  EXPECT_GT(closest, 0.8f);  // two 0.5 m agents: they steered round rather than through
}

}  // namespace
}  // namespace tov
