#pragma once
// The registry of the level's spawn points: agent points (each carrying the patrol route
// of the enemy that starts there, and doubling as reward-box points), coin points and
// diamond points. It hands out random points and never the same coin, diamond or agent
// point twice in one scene. One per gameplay scene.
#include <vector>

#include <glm/vec3.hpp>

#include "match/enums.h"
#include "platform/core/engine.h"
#include "platform/navigation/waypoint_group.h"

namespace tov {

class SpawnPoints : public Behaviour {
 public:
  Ref<Transform> enemyPointsContainer;    // each direct child is one agent point
  Ref<Transform> coinPointsContainer;     // the first waypoint group on or below lists coins
  Ref<Transform> diamondPointsContainer;  // the same for diamonds
  int totalAgentPoints = 0;
  int totalCoinPoints = 0;
  int totalDiamondPoints = 0;
  std::vector<int> spawnedEnemiesList;  // agent point indexes handed out so far
  std::vector<int> spawnedCoinsList;
  std::vector<int> spawnedDiamondsList;
  Ref<WaypointGroup> coinGroup;
  Ref<WaypointGroup> diamondGroup;

  inline static Ref<SpawnPoints> instance;

  int TotalAgentPoints() const { return totalAgentPoints; }
  int TotalCoinPoints() const { return totalCoinPoints; }
  int TotalDiamondPoints() const { return totalDiamondPoints; }

  // A coin or diamond point not handed out before: the stored position of that waypoint.
  // Once every point of the kind is out, a used one comes back (logged); with no points at
  // all, the origin (logged).
  glm::vec3 GetSpawnPoint(SpawnOptions option);
  // An agent point not handed out before (a child of enemyPointsContainer); a used one once
  // all are out (logged); null without any agent point.
  Transform* GetAgentSpawnPoint();
  // Any agent point, at random, with no record kept; null without any agent point.
  Transform* GetBoxSpawnPoint();
  // Counted afresh from the containers; 0 for an unknown option.
  int GetTotalAmount(SpawnOptions option) const;

  void Awake() override;
};

}  // namespace tov
