#pragma once
// The enemy manager: the process-wide broadcasts that change every enemy at once.
// The lists outlive the gameplay scene; a handler subscribed with its enemy as owner is
// skipped once that enemy is destroyed, so earlier scenes' enemies never hear a broadcast.
#include <string>
#include <vector>

#include "match/enums.h"
#include "platform/core/engine.h"

namespace tov {

class EnemyManager : public Behaviour {
 public:
  // Handler types of the two broadcasts.
  using ChangeEnemyState = Event<EnemyState, std::string, bool>::Handler;
  using ChangeEnemySpeed = Event<float>::Handler;

  // One in-range flag per enemy vision, by the vision's registration index.
  std::vector<bool> inRangeVariableList;

  inline static Ref<EnemyManager> instance;
  // Enemies subscribe (with themselves as owner); nothing unsubscribes.
  inline static Event<EnemyState, std::string, bool> ChangeState;
  inline static Event<float> ChangeSpeed;

  // Calls every live subscribed handler in subscription order; nothing when none is.
  static void ChangeEnemyStateTo(EnemyState enemyState, const std::string& boolName,
                                 bool controllerValue);
  // `speed`: the agents' new speed, world units per second.
  static void ChangeEnemtSpeedTo(float speed);

  // True while at least one vision reports the player close or in view.
  bool IsPlayerInRange() const;

  void Start() override;
};

}  // namespace tov
