#pragma once
// The spawner: told by the match set-up how many coins, diamonds and enemies the match
// needs, it creates them from their templates one of each kind per frame, plus one reward
// box. The created objects place themselves when they start. One per gameplay scene.
#include "platform/core/engine.h"

namespace tov {

class SpawnManager : public Behaviour {
 public:
  Prefab enemyPrefab;
  Ref<Transform> enemyParent;  // parent of every created enemy
  Prefab coinPrefab;
  Prefab diamondPrefab;
  Prefab boxPrefab;
  int enemyCount = 0;
  int coinCount = 0;
  int diamondCount = 0;

  inline static Ref<SpawnManager> instance;

  // Stores the counts; with shouldInitialize, starts creating (the first of each kind
  // inside this call) and creates the reward box.
  void UpdateCounterValues(int coin, int diamond, int enemy, bool shouldInitialize);
  void SpawnRewardBox();

  void Awake() override;

  static constexpr float kCoinPopSeconds = 0.2f;  // a new coin grows from nothing

 private:
  Routine SpawnCoins();
  Routine SpawnDiamonds();
  Routine SpawnEnemies();
};

}  // namespace tov
