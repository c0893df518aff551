#pragma once
// The reward box: one per match. When it starts it draws a reward and stands on a random
// agent point at height 2.0. When the player (tag "Player") walks in, it grants the reward
// for 10 seconds of game time (a faster player, slower enemies or stopped enemies), plays
// its cue, and lifts and shrinks to nothing. It keeps its trigger on and stays in the
// scene: walking in again before it is gone grants the reward once more.
#include "match/enums.h"
#include "platform/core/engine.h"

namespace tov {

class RewardBox : public Behaviour {
 public:
  Rewards currentReward = Rewards::IncreaseSpeed;

  static constexpr float kHeight = 2.0f;
  static constexpr float kRewardSeconds = 10.0f;  // game time
  static constexpr float kSpeedBoost = 2.0f;      // added to the player's speed
  static constexpr float kSlowEnemySpeed = 2.0f;
  static constexpr float kEnemySpeedAfter = 4.0f;  // whatever it was before

  // Draws the reward and places the box.
  void Initialize();
  void CollectionAnimation();
  // Called when the collection push ends: back and shrink to nothing.
  void MoveBack();
  Routine ActivateSpeedBoaster();
  Routine ActivateSlowEnemies();
  Routine ActivateStopEnemies();
  // Adds `speed` to the player's speed.
  void ChangePlayerSpeed(float speed);

  void Start() override;
  void OnTriggerEnter(Collider& other) override;

  const char* ReportName() const override { return "RewardBox"; }
  void Report(nlohmann::json& fields) const override;
};

}  // namespace tov
