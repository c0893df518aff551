/*
 * Passes enemy state and speed changes on to the subscribers of two shared events, and keeps one
 * in-range flag for each registered vision. A vision registers once to get its index, then
 * overwrites the flag at that index with each update. Start empties the list, so a vision has to
 * register after it for its index to stay valid.
 */
#include "enemies/enemy_manager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "enemies/enemy_field_of_view.h"

namespace tov {

void EnemyManager::ChangeEnemyStateTo(EnemyState enemyState, const std::string& boolName,
                                      bool controllerValue) {
  ChangeState.Invoke(enemyState, boolName, controllerValue);
}

void EnemyManager::ChangeEnemtSpeedTo(float speed) { ChangeSpeed.Invoke(speed); }

void EnemyManager::AddInRecord(EnemyFieldOfView& enemyInstance) {
  inRangeVariableList.push_back(enemyInstance.IsPlayerInRange());
  // The new flag is the last one, so its index is the size after the push minus one: the third
  // vision gets 2.
  enemyInstance.instanceId = static_cast<int>(inRangeVariableList.size()) - 1;
}

void EnemyManager::UpdateInRangeValue(const EnemyFieldOfView& enemyFieldKey) {
  const int id = enemyFieldKey.instanceId;
  if (id < 0 || id >= static_cast<int>(inRangeVariableList.size())) return;
  inRangeVariableList[static_cast<std::size_t>(id)] = enemyFieldKey.IsPlayerInRange();
}

// Stops at the first true flag; an empty list gives false.
bool EnemyManager::IsPlayerInRange() const {
  return std::find(inRangeVariableList.begin(), inRangeVariableList.end(), true) !=
         inRangeVariableList.end();
}

void EnemyManager::Start() {
  instance = this;
  inRangeVariableList = {};
}

void EnemyManager::Report(nlohmann::json& fields) const {
  nlohmann::json flags = nlohmann::json::array();
  for (bool flag : inRangeVariableList) flags.push_back(flag);
  fields["inRangeVariableList"] = std::move(flags);
  fields["IsPlayerInRange"] = IsPlayerInRange();
  // Live handlers: those of enemies that still exist.
  fields["ChangeState"] = ChangeState.SubscriberCount();
  fields["ChangeSpeed"] = ChangeSpeed.SubscriberCount();
}

}  // namespace tov
