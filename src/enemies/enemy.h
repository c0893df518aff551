#pragma once
// An enemy agent: walks its looped route on the navigation mesh, chases while its vision
// senses the player, and goes back to the route when the player is lost. It takes its
// route from an agent point of the spawn point registry when it starts, and hears the
// enemy manager's state and speed broadcasts.
//
// Per frame, unless the match is not under way (PlayerMovement::isGameEnded):
//   Idle      head for the next waypoint; Marching
//   Marching  arrived (agent stopped, or closer than kArrivalDistance to the waypoint it
//             walks to): Idle; then, if the vision senses the player: Chasing
//   Chasing   sensed: head for the remembered player; else head for the next waypoint,
//             Marching
//   Dead, Dance  nothing
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "match/enums.h"
#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/waypoint_group.h"

namespace tov {

class EnemyFieldOfView;

class Enemy : public Behaviour {
 public:
  // World units: closer than this to the waypoint it walks to, the enemy has arrived.
  static constexpr float kArrivalDistance = 0.5f;

  Ref<Animator> playerAnimator;
  EnemyState state = EnemyState::Idle;
  glm::vec3 spawnPoint{0.0f};  // waypoint 0 of the route, where the enemy starts
  Ref<NavMeshAgent> agent;
  std::vector<Waypoint> wayPoints;  // the route, in order
  Ref<EnemyFieldOfView> view;
  int currentPointIndex = 0;  // the waypoint the enemy walks to

  // The speed broadcast's handler: the agent's new speed, world units per second.
  void ChangeSpeed(float speed);
  // The state broadcast's handler: takes the state, sets the animation boolean and hides
  // the view cone. A missing animator or view is logged; the state stands.
  void ChangeState(EnemyState enemyState, const std::string& boolName, bool controllerValue);
  // Advances currentPointIndex (back to 0 after the last) and returns that waypoint.
  glm::vec3 GetNextPoint();

  void Start() override;
  void Update() override;

  const char* ReportName() const override { return "Enemy"; }
  void Report(nlohmann::json& fields) const override;

 private:
  // Waypoint `index` of the route; the enemy's own position for a route it lacks.
  glm::vec3 WaypointPosition(int index) const;
  bool SensesPlayer() const;
  void HeadFor(const glm::vec3& point);

  Subscription stateSubscription_;
  Subscription speedSubscription_;
};

}  // namespace tov
