/*
 * Steers an enemy between patrol and chase. Start takes a route and places the enemy on its first
 * waypoint, then subscribes to the manager's broadcasts. Update runs the state machine: it picks
 * targets through GetNextPoint or from the view and hands them to the agent through HeadFor. State
 * changes come both from Update and from broadcasts, and share the one state field.
 */
#include "enemies/enemy.h"

#include <nlohmann/json.hpp>

#include "enemies/enemy_field_of_view.h"
#include "enemies/enemy_manager.h"
#include "match/match_recorder.h"
#include "platform/render/components.h"
#include "player/player_movement.h"
#include "spawning/spawn_points.h"

namespace tov {

namespace {

nlohmann::json Vec(const glm::vec3& v) { return nlohmann::json::array({v.x, v.y, v.z}); }

}  // namespace

void Enemy::ChangeSpeed(float speed) {
  if (!agent) {
    Debug::Log(gameObject()->name);
    return;
  }
  agent->speed(speed);
}

// A broadcast may arrive in any state and replaces it; the next Update goes on from there. The
// cone is hidden whatever the new state or controllerValue is.
void Enemy::ChangeState(EnemyState enemyState, const std::string& boolName, bool controllerValue) {
  state = enemyState;
  if (playerAnimator)
    playerAnimator->SetBool(boolName, controllerValue);
  else
    Debug::Log(gameObject()->name + " has no animator to set " + boolName + " on");
  if (view && view->meshRenderer)
    view->meshRenderer->enabled(false);
  else
    Debug::Log(gameObject()->name + " has no view cone to hide");
}

// The index moves before it is used, so an enemy starting on waypoint 0 of three heads for 1, then
// 2, then 0. With an empty route the index stays at 0 and the enemy's own position is returned.
glm::vec3 Enemy::GetNextPoint() {
  currentPointIndex += 1;
  if (currentPointIndex >= 0 && currentPointIndex < static_cast<int>(wayPoints.size()))
    return wayPoints[static_cast<std::size_t>(currentPointIndex)].position;
  currentPointIndex = 0;
  return WaypointPosition(0);
}

glm::vec3 Enemy::WaypointPosition(int index) const {
  if (index >= 0 && index < static_cast<int>(wayPoints.size()))
    return wayPoints[static_cast<std::size_t>(index)].position;
  return transform()->position();
}

// False without a view, so code that runs after a true result may use view unchecked.
bool Enemy::SensesPlayer() const {
  return view && (view->IsPlayerInCloseDistance() || view->IsPlayerInFieldOfView());
}

void Enemy::HeadFor(const glm::vec3& point) {
  if (agent) agent->SetDestination(point);
}

void Enemy::Start() {
  Transform* point = SpawnPoints::instance ? SpawnPoints::instance->GetAgentSpawnPoint() : nullptr;
  const WaypointGroup* route = point ? point->gameObject()->GetComponent<WaypointGroup>() : nullptr;
  // An empty route is treated like a missing one, which also keeps front() below valid.
  if (route && route->Count() > 0) {
    wayPoints = route->waypoints;
    spawnPoint = wayPoints.front().position;
    transform()->position(spawnPoint);
    if (MatchRecorder::instance) MatchRecorder::instance->RecordRoute(wayPoints);
  } else {
    // Without a route the enemy stands where it was made and still sees and chases.
    Debug::Log(gameObject()->name + " found no route to walk");
    spawnPoint = transform()->position();
  }
  // Turned on after the position is set, so that the agent begins at the spawn point and not where
  // the object was made.
  if (agent) agent->enabled(true);
  stateSubscription_ = EnemyManager::ChangeState.Subscribe(
      [this](EnemyState s, std::string boolName, bool value) { ChangeState(s, boolName, value); },
      this);
  speedSubscription_ =
      EnemyManager::ChangeSpeed.Subscribe([this](float s) { ChangeSpeed(s); }, this);
}

void Enemy::Update() {
  // The state and waypoint index are left as they are, so the enemy goes on from them when the
  // match is under way.
  if (PlayerMovement::isGameEnded) return;
  switch (state) {
    case EnemyState::Idle:
      HeadFor(GetNextPoint());
      state = EnemyState::Marching;
      break;
    case EnemyState::Marching: {
      const float toWaypoint =
          glm::distance(transform()->position(), WaypointPosition(currentPointIndex));
      // Arrival passes through Idle, so the next waypoint is chosen one frame later. An enemy
      // without a route is at distance 0 from its target and swaps between Idle and Marching until
      // it senses the player.
      if ((agent && agent->isStopped()) || toWaypoint < kArrivalDistance) state = EnemyState::Idle;
      // A sighting in the frame of an arrival still starts the chase.
      if (SensesPlayer()) state = EnemyState::Chasing;
      break;
    }
    case EnemyState::Chasing:
      if (SensesPlayer()) {
        // If the view senses the player but has no Player(), no new target is set and the chase
        // goes on.
        if (view->Player()) HeadFor(view->Player()->position());
      } else {
        // The waypoint it was walking to before the chase is skipped: an enemy drawn away on its
        // way to 2 returns to the route at 3, or at 0 if 2 was the last.
        HeadFor(GetNextPoint());
        state = EnemyState::Marching;
      }
      break;
    // Update does not leave these two states; a state broadcast can.
    case EnemyState::Dead:
    case EnemyState::Dance: break;
  }
}

void Enemy::Report(nlohmann::json& fields) const {
  fields["state"] = NameOf(state);
  fields["currentPointIndex"] = currentPointIndex;
  fields["speed"] = agent ? nlohmann::json(agent->speed()) : nlohmann::json(nullptr);
  fields["spawnPoint"] = Vec(spawnPoint);
  nlohmann::json route = nlohmann::json::array();
  for (const Waypoint& w : wayPoints) route.push_back(Vec(w.position));
  fields["wayPoints"] = std::move(route);
  fields["view"] = view ? nlohmann::json(PathOf(view->gameObject())) : nlohmann::json(nullptr);
  fields["playerAnimator"] = playerAnimator ? nlohmann::json(PathOf(playerAnimator->gameObject()))
                                            : nlohmann::json(nullptr);
}

}  // namespace tov
