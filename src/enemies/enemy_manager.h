#pragma once
// The enemy manager: the process-wide broadcasts that change every enemy at once, and the
// in-range register that tells the player controller whether any enemy has the player in
// range. One per gameplay scene, on the object under which the enemies are created (an
// enemy vision finds it on its own object or the nearest parent).
//
// The broadcast lists outlive the gameplay scene. Enemies subscribe with themselves as
// owner and keep the subscriptions, so a destroyed enemy's handler is never called and is
// dropped from the list: after any number of restarts the lists hold only the current
// match's enemies.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "match/enums.h"
#include "platform/core/engine.h"

namespace tov {

class EnemyFieldOfView;

class EnemyManager : public Behaviour {
 public:
  // Handler types of the two broadcasts.
  using ChangeEnemyState = Event<EnemyState, std::string, bool>::Handler;
  using ChangeEnemySpeed = Event<float>::Handler;

  // One in-range flag per enemy vision, by the vision's instanceId.
  std::vector<bool> inRangeVariableList;

  inline static Ref<EnemyManager> instance;
  inline static Event<EnemyState, std::string, bool> ChangeState;
  inline static Event<float> ChangeSpeed;

  // Calls every live subscribed handler in subscription order; nothing when none is.
  static void ChangeEnemyStateTo(EnemyState enemyState, const std::string& boolName,
                                 bool controllerValue);
  // `speed`: the agents' new speed, world units per second.
  static void ChangeEnemtSpeedTo(float speed);

  // Appends the vision's current in-range value and gives the vision that entry's index.
  void AddInRecord(EnemyFieldOfView& enemyInstance);
  // Refreshes the vision's entry. A vision that never registered here is ignored.
  void UpdateInRangeValue(const EnemyFieldOfView& enemyFieldKey);
  // True when at least one registered vision has the player in range.
  bool IsPlayerInRange() const;

  void Start() override;

  const char* ReportName() const override { return "EnemyManager"; }
  void Report(nlohmann::json& fields) const override;
};

}  // namespace tov
