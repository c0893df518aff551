/*
 * Hands out level points by random index and remembers in one list per kind which indexes are out.
 * Awake finds the waypoint groups and counts their points, so it must run before a coin or diamond
 * point is asked for; agent and box requests count the container's children at the time of the
 * call. Coin, diamond and agent requests share DrawIndex, which draws, records and falls back to
 * used points, while the reward box draws directly.
 */
#include "spawning/spawn_points.h"

#include <algorithm>
#include <string>

namespace tov {

namespace {

WaypointGroup* FirstGroupBelow(const Ref<Transform>& container) {
  if (!container) return nullptr;
  return container->gameObject()->GetComponentInChildren<WaypointGroup>(true);
}

int ChildCount(const Ref<Transform>& container) { return container ? container->childCount() : 0; }

bool Contains(const std::vector<int>& list, int index) {
  return std::find(list.begin(), list.end(), index) != list.end();
}

// Tests each index instead of comparing sizes, because the list can hold indexes beyond a total
// that has since shrunk: with 0 and 4 handed out and a total of 2, index 1 is still free.
bool AnyFree(const std::vector<int>& handedOut, int total) {
  for (int i = 0; i < total; ++i)
    if (!Contains(handedOut, i)) return true;
  return false;
}

// Draws until an index not handed out comes up and records it. When every index is out
// the draw would never end: a used index is drawn instead and not recorded again, so the
// list keeps distinct entries. -1 when there is nothing to draw from.
int DrawIndex(int total, std::vector<int>& handedOut, const char* kind) {
  if (total <= 0) {
    Debug::Log(std::string("There are no ") + kind + " points to hand out");
    return -1;
  }
  if (!AnyFree(handedOut, total)) {
    const int reused = Random::Range(0, total);
    Debug::Log(std::string("Every ") + kind + " point is already taken; point " +
               std::to_string(reused) + " is handed out again");
    return reused;
  }
  // The AnyFree test above guarantees that this loop can end. With 4 points and 0 and 2 handed
  // out, it redraws until 1 or 3 comes up.
  int index = Random::Range(0, total);
  while (Contains(handedOut, index)) index = Random::Range(0, total);
  handedOut.push_back(index);
  return index;
}

}  // namespace

void SpawnPoints::Awake() {
  instance = this;
  coinGroup = FirstGroupBelow(coinPointsContainer);
  diamondGroup = FirstGroupBelow(diamondPointsContainer);
  totalAgentPoints = ChildCount(enemyPointsContainer);
  totalCoinPoints = coinGroup ? coinGroup->Count() : 0;
  totalDiamondPoints = diamondGroup ? diamondGroup->Count() : 0;
}

glm::vec3 SpawnPoints::GetSpawnPoint(SpawnOptions option) {
  int total = 0;
  std::vector<int>* list = nullptr;
  const WaypointGroup* group = nullptr;
  const char* kind = "";
  switch (option) {
    case SpawnOptions::Coin:
      total = totalCoinPoints;
      list = &spawnedCoinsList;
      group = coinGroup.get();
      kind = "coin";
      break;
    case SpawnOptions::Diamond:
      total = totalDiamondPoints;
      list = &spawnedDiamondsList;
      group = diamondGroup.get();
      kind = "diamond";
      break;
    default:
      Debug::Log("GetSpawnPoint hands out coin and diamond points only, not " + NameOf(option));
      return glm::vec3(0.0f);
  }
  // The group may have gone with its container; its total then counts nothing.
  if (!group) total = 0;
  // A null group has total 0 and so yields -1, and the return below then keeps PositionAt from
  // being called on null. The list is set here, since the default case has already returned.
  const int index = DrawIndex(total, *list, kind);
  if (index < 0) return glm::vec3(0.0f);
  return group->PositionAt(index);
}

Transform* SpawnPoints::GetAgentSpawnPoint() {
  const int index = DrawIndex(ChildCount(enemyPointsContainer), spawnedEnemiesList, "agent");
  if (index < 0) return nullptr;
  // An index of 0 or more implies that the container exists, because ChildCount gives 0 for a null
  // one.
  return enemyPointsContainer->GetChild(index);
}

Transform* SpawnPoints::GetBoxSpawnPoint() {
  const int total = ChildCount(enemyPointsContainer);
  if (total <= 0) {
    Debug::Log("There are no agent points for the reward box");
    return nullptr;
  }
  // The draw ignores spawnedEnemiesList, so the box may share a point with an enemy.
  return enemyPointsContainer->GetChild(Random::Range(0, total));
}

// Does not read the totals stored by Awake, so the answer is right even before Awake has run.
int SpawnPoints::GetTotalAmount(SpawnOptions option) const {
  switch (option) {
    case SpawnOptions::Agent: return ChildCount(enemyPointsContainer);
    case SpawnOptions::Coin: {
      const WaypointGroup* group = FirstGroupBelow(coinPointsContainer);
      return group ? group->Count() : 0;
    }
    case SpawnOptions::Diamond: {
      const WaypointGroup* group = FirstGroupBelow(diamondPointsContainer);
      return group ? group->Count() : 0;
    }
  }
  return 0;
}

}  // namespace tov
