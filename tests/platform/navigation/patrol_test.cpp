// An agent walked along a waypoint group the way an enemy patrols: the template keeps the
// agent off, the object is put on the first waypoint, the agent is switched on, and each
// arrival (closer than half a metre, measured in 3D) sends it on to the next point.
#include <gtest/gtest.h>

#include <vector>

#include "nav_agent_fixture.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/waypoint_group.h"

namespace tov::navtest {
namespace {

class Patroller : public Behaviour {
 public:
  WaypointGroup* route = nullptr;
  NavMeshAgent* agent = nullptr;
  std::vector<int> arrivals;
  int stoppedFrames = 0;

  void Start() override {
    transform()->position(route->PositionAt(0));
    agent->enabled(true);
  }
  void Update() override {
    if (agent->isStopped()) ++stoppedFrames;
    if (!marching_) {
      index_ = (index_ + 1) % route->Count();
      agent->SetDestination(route->PositionAt(index_));
      marching_ = true;
      return;
    }
    if (glm::distance(transform()->position(), route->PositionAt(index_)) < 0.5f) {
      arrivals.push_back(index_);
      marching_ = false;
    }
  }

 private:
  int index_ = 0;
  bool marching_ = false;
};

TEST_F(NavAgentTest, PatrolsALoopedRouteThroughTheDoorwayPointByPoint) {
  GameObject* point = CreateGameObject("EnemyPoint 0");
  auto* route = point->AddComponent<WaypointGroup>();
  route->waypoints = {{{0, 0, -5}}, {{12, 0, -5}}, {{12, 0, 5}}, {{0, 0, 5}}};

  GameObject* enemy = CreateGameObject("Enemy : 0");
  enemy->transform()->position({-12, 0, 12});  // where the template stood
  auto* agent = enemy->AddComponent<NavMeshAgent>();
  agent->speed(4.0f);
  agent->enabled(false);
  auto* patrol = enemy->AddComponent<Patroller>();
  patrol->route = route;
  patrol->agent = agent;

  world_.Step(1, kFrame);
  ASSERT_TRUE(agent->isOnNavMesh());
  EXPECT_LT(Flat(enemy->transform()->position(), route->PositionAt(0)), 0.3f);

  glm::vec3 previous = enemy->transform()->position();
  int cuts = 0;
  RunUntil([&] { return patrol->arrivals.size() >= 5; }, 60.0,
           [&] {
             const glm::vec3 p = enemy->transform()->position();
             if (SegmentNearSolid(previous, p, 0.25f)) ++cuts;
             previous = p;
           });
  EXPECT_EQ(patrol->arrivals, (std::vector<int>{1, 2, 3, 0, 1}));
  EXPECT_EQ(cuts, 0);
  // Arriving never raises the stopped flag: that one belongs to the game.
  EXPECT_EQ(patrol->stoppedFrames, 0);

  // Speed 0 holds the agent with its destination and leaves the flag alone too.
  agent->speed(0.0f);
  world_.Step(1, kFrame);
  const glm::vec3 held = enemy->transform()->position();
  world_.StepSeconds(1.0, kFrame);
  EXPECT_EQ(enemy->transform()->position(), held);
  EXPECT_FALSE(agent->isStopped());
  EXPECT_LT(Flat(agent->destination(), route->PositionAt(2)), 0.05f);
}

}  // namespace
}  // namespace tov::navtest
