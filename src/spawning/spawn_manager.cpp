/*
 * Turns the match's counts into objects: three coroutines create coins, diamonds and enemies side
 * by side, and one call makes the reward box. They all go through Create, which names the new
 * object or returns null, and the routines take null as the signal to stop. The counts are stored
 * before the routines start, because the loops read them from the members.
 */
#include "spawning/spawn_manager.h"

#include <string>

#include "platform/tween/tween.h"

namespace tov {

namespace {

GameObject* Create(const Prefab& prefab, Transform* parent, const std::string& name) {
  if (!prefab) {
    Debug::Log("The spawner has no template for " + name);
    return nullptr;
  }
  GameObject* created = Instantiate(prefab, parent);
  if (created) created->name = name;
  return created;
}

}  // namespace

void SpawnManager::Awake() { instance = this; }

void SpawnManager::UpdateCounterValues(int coin, int diamond, int enemy, bool shouldInitialize) {
  enemyCount = enemy;
  coinCount = coin;
  diamondCount = diamond;
  // Without the flag only the limits change, and a routine still running follows them: with
  // coinCount lowered to 5 while i is 8, its next test ends the loop.
  if (!shouldInitialize) return;
  StartCoroutine(SpawnCoins());
  StartCoroutine(SpawnDiamonds());
  StartCoroutine(SpawnEnemies());
  SpawnRewardBox();
}

void SpawnManager::SpawnRewardBox() { Create(boxPrefab, nullptr, "Reward Box"); }

// Each routine reads its count afresh at every step and creates one object per frame, so
// a large match does not build everything in one frame.
Routine SpawnManager::SpawnCoins() {
  for (int i = 0; i < coinCount; ++i) {
    GameObject* coin = Create(coinPrefab, nullptr, "Coin : " + std::to_string(i));
    // A missing template would fail for each later coin too, so stopping here leaves one log line
    // and not one per coin.
    if (!coin) co_return;
    Tween::ScaleFrom(coin, glm::vec3(0.0f), kCoinPopSeconds);
    co_await WaitForEndOfFrame{};
  }
}

Routine SpawnManager::SpawnDiamonds() {
  for (int i = 0; i < diamondCount; ++i) {
    if (!Create(diamondPrefab, nullptr, "Diamond : " + std::to_string(i))) co_return;
    co_await WaitForEndOfFrame{};
  }
}

Routine SpawnManager::SpawnEnemies() {
  for (int i = 0; i < enemyCount; ++i) {
    if (!Create(enemyPrefab, enemyParent.get(), "Enemy : " + std::to_string(i))) co_return;
    co_await WaitForEndOfFrame{};
  }
}

}  // namespace tov
