#pragma once
// The templates the spawner creates during a match: models, colliders and behaviour.
//
//   Coin        layer "Pickups"; trigger BoxCollider; Coin; child 0 "Model" is the
//               spinning coin
//   Diamond     layer "Pickups"; trigger BoxCollider; Diamond; the gem on the object
//               itself, turned so that its own z axis points up; child 0 "Sparkle" is the
//               effect
//   Enemy       layer "Enemies"; CapsuleCollider; humanoid rig in the seekers' red with a
//               navy cap and an Animator (dances on "Taunt"); a NavMeshAgent at speed 4,
//               switched off until the enemy takes its route; the Enemy; child "view"
//               just above the feet with the EnemyFieldOfView and its cone's mesh holder
//               and renderer
//   Reward Box  layer "Pickups"; trigger BoxCollider; Rotate, RewardBox; a wrapped gift
//               box turning on its point
#include <memory>

#include "platform/core/world.h"
#include "platform/render/material.h"

namespace tov {
class SpawnManager;
}

namespace tov::templates {

// The enemies' two cone looks, "redMat" (player in range) and "greenMat", shared by every
// enemy: see-through, in the first blended queue.
struct ConeLook {
  std::shared_ptr<Material> red;
  std::shared_ptr<Material> green;
};
const ConeLook& ConeMaterials();

Prefab CoinPrefab();
Prefab DiamondPrefab();
Prefab EnemyPrefab();
Prefab RewardBoxPrefab();

// Gives the spawner the four templates above.
void AssignTemplates(SpawnManager& spawner);

// Wraps a level template so that each copy also carries the spawn point registry over its
// "enemyPointsContainer", "coinPointsContainer" and "diamondPointsContainer".
Prefab WithSpawnPoints(Prefab level);
// The same for a level that is already built: adds the registry to `levelRoot`.
void AddSpawnPoints(GameObject& levelRoot);

}  // namespace tov::templates
