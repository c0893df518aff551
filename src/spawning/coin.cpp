/*
 * Places a coin on a point from the spawn registry, keeps its model turning, and on a trigger
 * contact pays and plays a two-stage tween. The root holds the position and the collider while the
 * tweens act on the child model, so a coin without a child still pays but shows no animation. The
 * second stage starts from the completion callback of the first.
 */
#include "spawning/coin.h"

#include <nlohmann/json.hpp>

#include "platform/physics/collider.h"
#include "platform/tween/tween.h"
#include "spawning/pickup_calls.h"
#include "spawning/spawn_points.h"

namespace tov {

namespace {
constexpr float kSpinSeconds = 5.0f;
constexpr float kLift = 1.0f;
constexpr float kLiftSeconds = 0.5f;
constexpr float kCollectTurnDegrees = 720.0f;
constexpr float kCollectTurnSeconds = 1.0f;
constexpr float kDropSeconds = 0.3f;
}  // namespace

void Coin::Start() { Init(); }

void Coin::Init() {
  if (SpawnPoints::instance) {
    const glm::vec3 point = SpawnPoints::instance->GetSpawnPoint(SpawnOptions::Coin);
    transform()->position({point.x, kHeight, point.z});
  } else {
    Debug::Log("A coin found no spawn points and stays where it is");
  }
  coin = transform()->childCount() > 0 ? transform()->GetChild(0) : nullptr;
  RotationAnimation();
}

void Coin::RotationAnimation() {
  if (!coin) return;
  Tween::RotateTo(coin->gameObject(), {0.0f, 180.0f, 0.0f}, kSpinSeconds)
      .setEase(Ease::Linear)
      .setLoop(LoopType::Loop);
}

void Coin::OnTriggerEnter(Collider& /*other*/) {
  // Cancel names the object and not one tween, so it comes before CollectionAnimation puts new
  // tweens on the same model.
  if (coin) Tween::Cancel(coin->gameObject());
  // With the collider off, a second contact does not pay again.
  if (auto* box = GetComponent<BoxCollider>()) box->enabled(false);
  pickups::PlayCue(SoundManager::SoundType::Coin);
  pickups::PayCoin();
  pickups::AdvanceCoinsObjective();
  CollectionAnimation();
}

void Coin::CollectionAnimation() {
  if (!coin) return;
  GameObject* model = coin->gameObject();
  // The callback holds a checked reference, so a coin destroyed during the lift is not called
  // back.
  Tween::MoveBy(model, {0.0f, kLift, 0.0f}, kLiftSeconds)
      .setEase(Ease::Linear)
      .setOnComplete([self = Ref<Coin>(this)] {
        if (self) self->MoveBack();
      });
  // Lift and drop take 0.5 + 0.3 = 0.8 seconds, so this one-second turn outlasts them.
  Tween::RotateBy(model, {0.0f, 1.0f, 0.0f}, kCollectTurnDegrees, kCollectTurnSeconds)
      .setEase(Ease::Spring);
}

void Coin::MoveBack() {
  if (!coin) return;
  GameObject* model = coin->gameObject();
  Tween::MoveBy(model, {0.0f, -kLift, 0.0f}, kDropSeconds).setEase(Ease::Linear);
  Tween::ScaleTo(model, glm::vec3(0.0f), kDropSeconds).setEase(Ease::Spring);
}

void Coin::Report(nlohmann::json& fields) const {
  fields["coin"] = coin ? nlohmann::json(PathOf(coin->gameObject())) : nlohmann::json(nullptr);
  const auto* box = GetComponent<BoxCollider>();
  fields["colliderEnabled"] = box && box->enabled();
}

}  // namespace tov
