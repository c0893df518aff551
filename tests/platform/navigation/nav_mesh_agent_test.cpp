/*
 * Exercises NavMeshAgent as a component on game objects in a test world, judging it mainly by what
 * happens to the object's Transform. Stepping the world moves and turns the object along its path,
 * while calls such as Warp, ResetPath and enabled must take effect before the next frame. An agent
 * accepts a destination only while it is enabled and a navmesh is active; the fixture makes the
 * shared mesh active before each test. Control also runs the other way: a position written to the
 * Transform from outside has to carry the agent along, or be undone when there is no mesh near it.
 */
#include "platform/navigation/nav_mesh_agent.h"

#include <gtest/gtest.h>

#include <cmath>

#include "nav_agent_fixture.h"

namespace tov::navtest {
namespace {

// Open ground south of the wall, clear of everything.
const glm::vec3 kWest(-3, 0, -5);
// 15 m due +x of kWest, about 4.3 s at the fixture's default speed of 3.5. The limits of 10 s
// leave room for starting up and avoidance.
const glm::vec3 kEast(12, 0, -5);

// One walk to test. `name` becomes the suffix of the test's name, so it must be unique and made of
// letters, digits or underscores. With `reachable` false the agent still has to arrive, but at the
// end of a partial path.
struct Route {
  const char* name;
  glm::vec3 from;
  glm::vec3 to;
  bool reachable;
};

class NavAgentRouteTest : public NavAgentTest, public ::testing::WithParamInterface<Route> {};

TEST_P(NavAgentRouteTest, WalksAroundSolidsAndStaysOnTheMesh) {
  const Route& r = GetParam();
  NavMeshAgent* agent = MakeAgent("agent", r.from);
  Transform* t = agent->transform();
  // No frame has run yet, so adding the component is enough to join the mesh.
  ASSERT_TRUE(agent->isOnNavMesh());
  ASSERT_TRUE(agent->SetDestination(r.to));
  EXPECT_TRUE(agent->hasPath());
  EXPECT_FALSE(agent->pathPending());

  glm::vec3 previous = t->position();
  int cuts = 0;
  int offFloor = 0;
  // RunUntil calls the second function before it tests for arrival, so the last step is checked as
  // well.
  const bool arrived = RunUntil([&] { return agent->hasArrived(); }, 30.0,
                                [&] {
                                  const glm::vec3 p = t->position();
                                  // Tests the whole stretch between two frames, because both end
                                  // points can be clear while the line between them cuts a corner.
                                  if (SegmentNearSolid(previous, p, 0.25f)) ++cuts;
                                  if (std::abs(p.y) > 0.35f) ++offFloor;
                                  previous = p;
                                });
  ASSERT_TRUE(arrived);
  EXPECT_EQ(cuts, 0);
  EXPECT_EQ(offFloor, 0);
  EXPECT_EQ(agent->velocity(), glm::vec3(0.0f));
  if (r.reachable) {
    EXPECT_LE(Flat(t->position(), r.to), 0.06f);
    EXPECT_LT(agent->remainingDistance(), 0.15f);
  } else {
    // Held at the reachable end, outside the closed room.
    const glm::vec3 d = t->position() - kRoomCenter;
    // The larger of the two offsets exceeds the half width exactly when the point lies outside the
    // square room.
    EXPECT_GT(std::max(std::abs(d.x), std::abs(d.z)), kRoomInnerHalf);
    EXPECT_GT(Flat(t->position(), r.to), 2.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Map, NavAgentRouteTest,
    ::testing::Values(Route{"ThroughTheDoorway", {0, 0, -5}, {0, 0, 5}, true},
                      Route{"AroundTheTurnedBox", {-4, 0, 10}, {2, 0, 9}, true},
                      Route{"PastTheClosedProp", {-10, 0, 13.8f}, {-10, 0, 4.5f}, true},
                      Route{"IntoTheClosedRoom", {0, 0, -5}, kRoomCenter, false}),
    [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

TEST_F(NavAgentTest, TurnsTowardItsVelocityAtItsAngularSpeed) {
  NavMeshAgent* agent = MakeAgent("agent", kWest);
  // 90 degrees a second is 1.5 degrees a frame, which is the most the yaw may change between two
  // frames.
  agent->angularSpeed(90.0f);
  Transform* t = agent->transform();
  ASSERT_NEAR(Yaw(*t), 0.0f, 1e-3f);
  ASSERT_TRUE(agent->SetDestination(kEast));  // due +x: yaw 90

  float last = Yaw(*t);
  float fastest = 0.0f;
  for (int i = 0; i < 30; ++i) {
    world_.Step(1, kFrame);
    fastest = std::max(fastest, std::abs(Yaw(*t) - last));
    last = Yaw(*t);
  }
  EXPECT_LE(fastest, 90.0f * kFrame + 1e-3f);
  // 30 frames allow 45 degrees at most. The lower bound of 30 leaves some room for the first
  // frames, while the agent gets going.
  EXPECT_GT(Yaw(*t), 30.0f);  // half a second at 90 degrees a second
  EXPECT_LE(Yaw(*t), 45.0f + 1e-3f);
  // Two seconds in all would allow 180 degrees, so the turn must have ended at 90 rather than run
  // past it. The agent is still walking then: 2 s at 3.5 is at most 7 of the 15 m.
  world_.StepSeconds(1.5, kFrame);
  EXPECT_NEAR(Yaw(*t), 90.0f, 2.0f);
}

TEST_F(NavAgentTest, SpeedChangeAppliesAtOnce) {
  NavMeshAgent* agent = MakeAgent("agent", kWest, 4.0f);
  agent->acceleration(8.0f);
  Transform* t = agent->transform();
  ASSERT_TRUE(agent->SetDestination(kEast));
  // 4 m/s at acceleration 8 is reached after 0.5 s, so the agent is at full speed when it is first
  // measured.
  world_.StepSeconds(1.0, kFrame);
  // Each call runs one frame of the world, so two calls in a row measure two different frames.
  auto stepLength = [&] {
    const glm::vec3 before = t->position();
    world_.Step(1, kFrame);
    return Flat(t->position(), before);
  };
  ASSERT_NEAR(stepLength(), 4.0f * kFrame, 0.01f);

  agent->speed(1.0f);
  EXPECT_FLOAT_EQ(agent->speed(), 1.0f);
  // If slowing down went through the acceleration, one frame would take off only 8 / 60 = 0.13 and
  // leave about 3.87 m/s. The bound of 1 rules that out.
  EXPECT_LE(stepLength(), 1.0f * kFrame + 1e-4f);  // the very next frame
  EXPECT_LE(glm::length(agent->velocity()), 1.0f + 1e-4f);

  agent->speed(6.0f);
  // Going from 1 to 6 at acceleration 8 takes 0.625 s.
  world_.StepSeconds(1.0, kFrame);  // 6 is reached through the acceleration
  EXPECT_NEAR(stepLength(), 6.0f * kFrame, 0.01f);
}

TEST_F(NavAgentTest, ZeroSpeedStandsStillAndKeepsTheDestination) {
  NavMeshAgent* agent = MakeAgent("agent", kWest);
  Transform* t = agent->transform();
  ASSERT_TRUE(agent->SetDestination(kEast));
  world_.StepSeconds(0.5, kFrame);
  // The destination read back may differ from kEast by the snap onto the mesh, so this value is
  // kept for the exact comparison below.
  const glm::vec3 destination = agent->destination();
  EXPECT_LT(Flat(destination, kEast), 0.05f);

  agent->speed(0.0f);
  // One frame passes before the position is noted, so only movement after it counts as a failure.
  world_.Step(1, kFrame);
  const glm::vec3 held = t->position();
  world_.StepSeconds(2.0, kFrame);
  EXPECT_EQ(t->position(), held);
  EXPECT_EQ(agent->velocity(), glm::vec3(0.0f));
  EXPECT_EQ(agent->destination(), destination);
  EXPECT_TRUE(agent->hasPath());
  EXPECT_FALSE(agent->hasArrived());
  // Half a second at 3.5 covers at most 1.75 m, so well over 5 m must be left. A distance of 0
  // would mean that the path was lost.
  EXPECT_GT(agent->remainingDistance(), 5.0f);

  agent->speed(3.5f);
  ASSERT_TRUE(RunUntil([&] { return agent->hasArrived(); }, 10.0));
  EXPECT_LE(Flat(t->position(), kEast), 0.06f);
}

TEST_F(NavAgentTest, StoppedFlagHoldsAndReleasesAndResetPathForgets) {
  NavMeshAgent* agent = MakeAgent("agent", kWest);
  Transform* t = agent->transform();
  ASSERT_TRUE(agent->SetDestination(kEast));
  world_.StepSeconds(0.5, kFrame);
  agent->isStopped(true);
  EXPECT_TRUE(agent->isStopped());
  world_.Step(1, kFrame);
  const glm::vec3 held = t->position();
  world_.StepSeconds(1.0, kFrame);
  EXPECT_EQ(t->position(), held);
  agent->isStopped(false);
  world_.StepSeconds(0.5, kFrame);
  EXPECT_GT(Flat(t->position(), held), 0.5f);

  agent->ResetPath();
  EXPECT_FALSE(agent->hasPath());
  // Without a path the component answers with nothing left to go and with its own position as the
  // destination.
  EXPECT_EQ(agent->remainingDistance(), 0.0f);
  EXPECT_EQ(agent->destination(), t->position());
  world_.Step(1, kFrame);  // the last of its speed is dropped
  const glm::vec3 reset = t->position();
  world_.StepSeconds(1.0, kFrame);
  EXPECT_EQ(t->position(), reset);
}

TEST_F(NavAgentTest, NothingMovesWhileTimeIsPaused) {
  NavMeshAgent* agent = MakeAgent("agent", kWest);
  Transform* t = agent->transform();
  ASSERT_TRUE(agent->SetDestination({0, 0, 5}));
  world_.StepSeconds(0.5, kFrame);
  // The time scale is global. The checks up to its reset are EXPECTs, which don't end the test, so
  // it is set back to 1 even when one of them fails.
  Time::timeScale = 0.0f;
  const glm::vec3 at = t->position();
  const glm::quat facing = t->rotation();
  // 120 frames still run, but with no game time in them. The rotation is checked too, since
  // turning must stop along with walking.
  world_.StepSeconds(2.0, kFrame);
  EXPECT_EQ(t->position(), at);
  EXPECT_EQ(t->rotation(), facing);
  Time::timeScale = 1.0f;
  world_.Step(1, kFrame);
  EXPECT_GT(Flat(t->position(), at), 0.0f);
}

TEST_F(NavAgentTest, WarpPlacesAtOnceAndKeepsTheDestination) {
  NavMeshAgent* agent = MakeAgent("agent", kWest);
  Transform* t = agent->transform();
  ASSERT_TRUE(agent->SetDestination(kEast));
  world_.StepSeconds(0.5, kFrame);
  const glm::vec3 destination = agent->destination();

  // Asked for at y 0.5. No frame runs before the checks, so Warp itself has to write the snapped
  // position to the Transform.
  ASSERT_TRUE(agent->Warp({5, 0.5f, -3}));
  EXPECT_LT(Flat(t->position(), {5, 0, -3}), 0.01f);
  EXPECT_NEAR(t->position().y, 0.0f, 0.1f);  // on the floor, not where it was asked
  EXPECT_EQ(agent->destination(), destination);

  const glm::vec3 before = t->position();
  EXPECT_FALSE(agent->Warp({0, 50, 0}));  // no mesh near
  EXPECT_EQ(t->position(), before);

  ASSERT_TRUE(RunUntil([&] { return agent->hasArrived(); }, 10.0));
  EXPECT_LE(Flat(t->position(), kEast), 0.06f);
}

TEST_F(NavAgentTest, MovingTheObjectFromOutsideWarpsTheAgent) {
  NavMeshAgent* agent = MakeAgent("agent", kWest);
  Transform* t = agent->transform();
  ASSERT_TRUE(agent->SetDestination(kEast));
  world_.StepSeconds(0.5, kFrame);

  t->position({6, 0, -9});
  world_.Step(1, kFrame);
  // The frame that notices the move may also walk one step on toward kEast, at most 3.5 / 60 =
  // 0.058 m.
  EXPECT_LT(Flat(t->position(), {6, 0, -9}), 3.5f * kFrame + 0.01f);
  ASSERT_TRUE(RunUntil([&] { return agent->hasArrived(); }, 10.0));
  EXPECT_LE(Flat(t->position(), kEast), 0.06f);

  // A move to where no mesh is: the object goes back onto its agent.
  const glm::vec3 there = t->position();
  t->position({0, 40, 0});
  world_.Step(1, kFrame);
  EXPECT_EQ(t->position(), there);
}

TEST_F(NavAgentTest, DriverMoveWarpsObjectsWithAnAgent) {
  NavMeshAgent* agent = MakeAgent("agent", kWest);
  ASSERT_TRUE(agent->SetDestination(kEast));
  EXPECT_TRUE(WarpAgentObject(*agent->gameObject(), {2, 0, -8}));
  EXPECT_LT(Flat(agent->transform()->position(), {2, 0, -8}), 0.01f);
  EXPECT_LT(Flat(agent->destination(), kEast), 0.05f);

  GameObject* plain = CreateGameObject("plain");
  // False both for an object without an agent and, below, for one whose agent is disabled.
  EXPECT_FALSE(WarpAgentObject(*plain, {2, 0, -8}));
  agent->enabled(false);
  EXPECT_FALSE(WarpAgentObject(*agent->gameObject(), {3, 0, -8}));
}

TEST_F(NavAgentTest, DisablingLeavesTheCrowdAndEnablingRejoinsWhereTheObjectIs) {
  NavMeshAgent* agent = MakeAgent("agent", kWest);
  Transform* t = agent->transform();
  ASSERT_TRUE(agent->SetDestination(kEast));
  world_.StepSeconds(0.5, kFrame);

  agent->enabled(false);
  const glm::vec3 at = t->position();
  world_.StepSeconds(1.0, kFrame);
  EXPECT_EQ(t->position(), at);
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_EQ(agent->velocity(), glm::vec3(0.0f));
  EXPECT_FALSE(agent->SetDestination(kEast));

  // While disabled, the agent doesn't hold on to the object. Enabling then has to take the place
  // found here and put it on the floor.
  t->position({10, 0.4f, -8});
  agent->enabled(true);
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_LT(Flat(t->position(), {10, 0, -8}), 0.01f);
  EXPECT_NEAR(t->position().y, 0.0f, 0.1f);
  EXPECT_FALSE(agent->hasPath());  // the old path went with the crowd
  EXPECT_EQ(agent->remainingDistance(), 0.0f);
  // With no path left the agent must stay where it rejoined and not resume the walk to kEast.
  world_.StepSeconds(0.5, kFrame);
  EXPECT_LT(Flat(t->position(), {10, 0, -8}), 0.01f);

  // Deactivating the object works the same way.
  ASSERT_TRUE(agent->SetDestination(kWest));
  agent->gameObject()->SetActive(false);
  EXPECT_FALSE(agent->isOnNavMesh());
  agent->gameObject()->SetActive(true);
  EXPECT_TRUE(agent->isOnNavMesh());
  // Asked for again because leaving the crowd dropped the path, as it did with enabled(false).
  ASSERT_TRUE(agent->SetDestination(kWest));
  ASSERT_TRUE(RunUntil([&] { return agent->hasArrived(); }, 10.0));
  EXPECT_LE(Flat(t->position(), kWest), 0.06f);
}

TEST_F(NavAgentTest, DestroyedAgentsLeaveTheOthersWalking) {
  NavMeshAgent* keep = MakeAgent("keep", kWest);
  NavMeshAgent* gone = MakeAgent("gone", {-3, 0, -8});
  ASSERT_TRUE(keep->SetDestination(kEast));
  ASSERT_TRUE(gone->SetDestination({12, 0, -8}));
  world_.StepSeconds(0.5, kFrame);
  Destroy(gone->gameObject());
  ASSERT_TRUE(RunUntil([&] { return keep->hasArrived(); }, 10.0));
  EXPECT_LE(Flat(keep->transform()->position(), kEast), 0.06f);
}

TEST_F(NavAgentTest, AgentWaitsForAnActiveMeshAndFollowsAMeshChange) {
  // The fixture has just set the shared mesh, so it is taken away before the agent exists. SetUp
  // puts it back for the next test.
  Navigation::SetActiveMesh(nullptr);
  NavMeshAgent* agent = MakeAgent("agent", kWest);
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->SetDestination(kEast));
  world_.Step(5, kFrame);
  // Without a mesh there is nothing to snap to, so the position has to stay exactly as given.
  EXPECT_EQ(agent->transform()->position(), kWest);

  Navigation::SetActiveMesh(mesh_);
  // No frame runs after the mesh is set, so the waiting agent must be on it by the time this call
  // is answered.
  ASSERT_TRUE(agent->SetDestination(kEast));
  world_.StepSeconds(0.5, kFrame);

  std::string error;
  std::shared_ptr<NavMesh> rebuilt(NavMesh::Build(MakeInput(), &error));
  ASSERT_NE(rebuilt, nullptr) << error;
  const glm::vec3 at = agent->transform()->position();
  // A new mesh of the same map. Unlike disabling, a mesh change has to keep the destination and
  // carry on from the same place.
  Navigation::SetActiveMesh(rebuilt);
  world_.Step(1, kFrame);
  EXPECT_LT(Flat(agent->transform()->position(), at), 3.5f * kFrame + 0.01f);
  EXPECT_LT(Flat(agent->destination(), kEast), 0.05f);
  ASSERT_TRUE(RunUntil([&] { return agent->hasArrived(); }, 10.0));
  EXPECT_LE(Flat(agent->transform()->position(), kEast), 0.06f);
}

TEST_F(NavAgentTest, ManyAgentsAllFindRoom) {
  std::vector<NavMeshAgent*> agents;
  // 18 columns by 10 rows, 1 m apart: 180 agents. The check below keeps a smaller grid from
  // quietly making the test pointless.
  for (int x = -4; x <= 13; ++x)
    for (int z = -13; z <= -4; ++z)
      agents.push_back(MakeAgent("a", {static_cast<float>(x), 0.0f, static_cast<float>(z)}));
  ASSERT_GT(agents.size(), 128u);
  int placed = 0;
  // The sum counts an agent only if it is on the mesh and its destination 1 m further along z is
  // accepted. For one off the mesh, SetDestination isn't even called.
  for (NavMeshAgent* a : agents)
    placed +=
        a->isOnNavMesh() && a->SetDestination(a->transform()->position() + glm::vec3(0, 0, 1));
  EXPECT_EQ(placed, static_cast<int>(agents.size()));
  world_.Step(2, kFrame);
  for (NavMeshAgent* a : agents) EXPECT_FALSE(NearSolid(a->transform()->position(), 0.25f));
}

TEST_F(NavAgentTest, CopiesTakeTheSettingsAndJoinOnTheirOwn) {
  NavMeshAgent* original = MakeAgent("guard", kWest, 2.5f);
  original->acceleration(5.0f);
  original->angularSpeed(200.0f);
  original->stoppingDistance(0.7f);
  // The copy takes over the stopped flag, which is why both agents can be expected within 1 cm of
  // their places after a frame.
  original->isStopped(true);
  original->radius = 0.4f;
  original->height = 1.5f;
  // Given so that the copy has something it must not inherit: settings are copied, the path is
  // not.
  ASSERT_TRUE(original->SetDestination(kEast));

  GameObject* copy =
      Instantiate(original->gameObject(), glm::vec3(5, 0, -9), glm::quat(1, 0, 0, 0));
  auto* clone = copy->GetComponent<NavMeshAgent>();
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, original);
  EXPECT_FLOAT_EQ(clone->speed(), 2.5f);
  EXPECT_FLOAT_EQ(clone->acceleration(), 5.0f);
  EXPECT_FLOAT_EQ(clone->angularSpeed(), 200.0f);
  EXPECT_FLOAT_EQ(clone->stoppingDistance(), 0.7f);
  EXPECT_TRUE(clone->isStopped());
  EXPECT_FLOAT_EQ(clone->radius, 0.4f);
  EXPECT_FLOAT_EQ(clone->height, 1.5f);
  world_.Step(1, kFrame);
  EXPECT_TRUE(clone->isOnNavMesh());
  EXPECT_LT(Flat(copy->transform()->position(), {5, 0, -9}), 0.01f);
  EXPECT_FALSE(clone->hasPath());
  EXPECT_TRUE(original->hasPath());
  EXPECT_LT(Flat(original->transform()->position(), kWest), 0.01f);
}

TEST_F(NavAgentTest, BadSettingsAreRefusedAndTheOldOnesKept) {
  NavMeshAgent* agent = MakeAgent("agent", kWest, 2.0f);
  // These setters return nothing, so a refusal shows only in the unchanged value and in the log,
  // which names the object.
  agent->speed(-1.0f);
  agent->speed(std::nanf(""));
  agent->acceleration(0.0f);
  agent->stoppingDistance(-0.5f);
  EXPECT_FLOAT_EQ(agent->speed(), 2.0f);
  // The test never set an acceleration, so it only checks that the zero was not taken.
  EXPECT_GT(agent->acceleration(), 0.0f);
  EXPECT_FLOAT_EQ(agent->stoppingDistance(), 0.0f);
  EXPECT_TRUE(Debug::Contains("NavMeshAgent 'agent': speed"));
  EXPECT_FALSE(agent->SetDestination({0, 60, 0}));
  // The one value fills all three coordinates with NaN.
  EXPECT_FALSE(agent->SetDestination(glm::vec3(std::nanf(""))));
}

}  // namespace
}  // namespace tov::navtest
