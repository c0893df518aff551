/*
 * Draws one of three rewards, stands the box at the start of a patrol route, and on contact with
 * the player starts the matching timed routine together with the collection animation. Each
 * routine applies its effect, waits, then ends it: the player's boost is subtracted again, while
 * the enemies' speed is set to a fixed value. Routine and animation run side by side and neither
 * waits for the other.
 */
#include "spawning/reward_box.h"

#include <nlohmann/json.hpp>

#include "enemies/enemy_manager.h"
#include "platform/core/random.h"
#include "platform/navigation/waypoint_group.h"
#include "platform/physics/collider.h"
#include "platform/tween/tween.h"
#include "player/player_movement.h"
#include "spawning/pickup_calls.h"
#include "spawning/spawn_points.h"

namespace tov {

namespace {
constexpr float kPush = 1.0f;
constexpr float kPushSeconds = 0.5f;
constexpr float kBackSeconds = 0.3f;
using Cue = SoundManager::SoundType;
}  // namespace

void RewardBox::Start() { Initialize(); }

void RewardBox::Initialize() {
  // Range leaves out its upper bound, so the draw is 0, 1 or 2. It comes before the placing, so a
  // box that finds no route still has a reward.
  currentReward = static_cast<Rewards>(Random::Range(0, 3));
  Transform* point = SpawnPoints::instance ? SpawnPoints::instance->GetBoxSpawnPoint() : nullptr;
  auto* route = point ? point->gameObject()->GetComponent<WaypointGroup>() : nullptr;
  // The count is tested before PositionAt(0), which needs at least one waypoint.
  if (!route || route->Count() == 0) {
    Debug::Log("The reward box found no point with a route and stays where it is");
    return;
  }
  const glm::vec3 at = route->PositionAt(0);
  transform()->position({at.x, kHeight, at.z});
}

void RewardBox::OnTriggerEnter(Collider& other) {
  // Unlike the coin and the diamond, the box ignores colliders without the player's tag.
  if (!other.gameObject()->CompareTag("Player")) return;
  switch (currentReward) {
    case Rewards::IncreaseSpeed: StartCoroutine(ActivateSpeedBoaster()); break;
    case Rewards::DecreaseEnemySpeed: StartCoroutine(ActivateSlowEnemies()); break;
    case Rewards::StopEnemies: StartCoroutine(ActivateStopEnemies()); break;
  }
  CollectionAnimation();
}

void RewardBox::CollectionAnimation() {
  Tween::MoveBy(gameObject(), {kPush, 0.0f, 0.0f}, kPushSeconds)
      .setEase(Ease::Linear)
      .setOnComplete([self = Ref<RewardBox>(this)] {
        if (self) self->MoveBack();
      });
}

void RewardBox::MoveBack() {
  Tween::MoveBy(gameObject(), {-kPush, 0.0f, 0.0f}, kBackSeconds).setEase(Ease::Linear);
  Tween::ScaleTo(gameObject(), glm::vec3(0.0f), kBackSeconds).setEase(Ease::Spring);
}

// Adding instead of setting lets overlapping boosts cancel out. From a speed of 5, two boosts give
// 7 and then 9, and their two restores lead back to 7 and then 5.
void RewardBox::ChangePlayerSpeed(float speed) {
  if (PlayerMovement::instance) PlayerMovement::instance->speed += speed;
}

// The routines run on the box, which stays in the scene, so the restore comes even after
// the box has shrunk or the match has ended.
Routine RewardBox::ActivateSpeedBoaster() {
  pickups::PlayCue(Cue::FastPlayer);
  ChangePlayerSpeed(kSpeedBoost);
  co_await WaitForSeconds{kRewardSeconds};
  ChangePlayerSpeed(-kSpeedBoost);
}

Routine RewardBox::ActivateSlowEnemies() {
  pickups::PlayCue(Cue::SlowEnemies);
  EnemyManager::ChangeEnemtSpeedTo(kSlowEnemySpeed);
  co_await WaitForSeconds{kRewardSeconds};
  EnemyManager::ChangeEnemtSpeedTo(kEnemySpeedAfter);
}

Routine RewardBox::ActivateStopEnemies() {
  pickups::PlayCue(Cue::StopEnemies);
  EnemyManager::ChangeEnemtSpeedTo(0.0f);
  co_await WaitForSeconds{kRewardSeconds};
  EnemyManager::ChangeEnemtSpeedTo(kEnemySpeedAfter);
}

void RewardBox::Report(nlohmann::json& fields) const {
  fields["currentReward"] = NameOf(currentReward);
}

}  // namespace tov
