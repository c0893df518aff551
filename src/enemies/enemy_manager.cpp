#include "enemies/enemy_manager.h"

namespace tov {

void EnemyManager::ChangeEnemyStateTo(EnemyState enemyState, const std::string& boolName,
                                      bool controllerValue) {
  ChangeState.Invoke(enemyState, boolName, controllerValue);
}

void EnemyManager::ChangeEnemtSpeedTo(float speed) { ChangeSpeed.Invoke(speed); }

void EnemyManager::Start() {
  instance = this;
  inRangeVariableList = {};
}

}  // namespace tov
