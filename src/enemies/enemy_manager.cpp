#include "enemies/enemy_manager.h"

namespace tov {

void EnemyManager::ChangeEnemyStateTo(EnemyState enemyState, const std::string& boolName,
                                      bool controllerValue) {
  ChangeState.Invoke(enemyState, boolName, controllerValue);
}

void EnemyManager::ChangeEnemtSpeedTo(float speed) { ChangeSpeed.Invoke(speed); }

bool EnemyManager::IsPlayerInRange() const {
  for (bool inRange : inRangeVariableList)
    if (inRange) return true;
  return false;
}

void EnemyManager::Start() {
  instance = this;
  inRangeVariableList = {};
}

}  // namespace tov
