/*
 * Places a diamond on a point from the spawn registry, spins it, and on a trigger contact pays and
 * plays a two-stage tween. The tweens act on the root object itself, which also carries the
 * collider, so no child is needed for the gem to animate. The lift runs first and its completion
 * callback starts the drop and the shrinking.
 */
#include "spawning/diamond.h"

#include <nlohmann/json.hpp>

#include "platform/physics/collider.h"
#include "platform/tween/tween.h"
#include "spawning/pickup_calls.h"
#include "spawning/spawn_points.h"

namespace tov {

namespace {
constexpr float kSpinSeconds = 5.0f;
constexpr float kLift = 1.0f;
constexpr float kLiftSeconds = 0.25f;
constexpr float kCollectTurnDegrees = 720.0f;
constexpr float kCollectTurnSeconds = 25.0f;  // goes on turning the shrunken gem
constexpr float kDropSeconds = 0.2f;
}  // namespace

void Diamond::Start() { IntializeThings(); }

void Diamond::IntializeThings() {
  if (SpawnPoints::instance) {
    const glm::vec3 point = SpawnPoints::instance->GetSpawnPoint(SpawnOptions::Diamond);
    transform()->position({point.x, kHeight, point.z});
  } else {
    Debug::Log("A diamond found no spawn points and stays where it is");
  }
  Tween::RotateAxisTo(gameObject(), EulerAxis::Z, 180.0f, kSpinSeconds)
      .setEase(Ease::Linear)
      .setLoop(LoopType::Loop);
}

// Unlike the coin, the diamond starts its animation before it pays.
void Diamond::OnTriggerEnter(Collider& /*other*/) {
  // The endless spin has to go before CollectionAnimation starts; cancelling afterwards would also
  // hit the new tweens, which sit on the same object.
  Tween::Cancel(gameObject());
  if (auto* box = GetComponent<BoxCollider>()) box->enabled(false);
  CollectionAnimation();
  pickups::PlayCue(SoundManager::SoundType::Diamond);
  pickups::PayDiamond();
  pickups::AdvanceDiamondsObjective();
}

void Diamond::CollectionAnimation() {
  // The lift goes into the z component, the axis the idle spin turns about, where the coin uses y.
  Tween::MoveBy(gameObject(), {0.0f, 0.0f, kLift}, kLiftSeconds)
      .setEase(Ease::Linear)
      .setOnComplete([self = Ref<Diamond>(this)] {
        if (self) self->MoveBack();
      });
  // The gem has shrunk after 0.25 + 0.2 = 0.45 seconds, long before this 25-second turn ends.
  Tween::RotateBy(gameObject(), {0.0f, 0.0f, 1.0f}, kCollectTurnDegrees, kCollectTurnSeconds)
      .setEase(Ease::Spring);
}

void Diamond::MoveBack() {
  Tween::MoveBy(gameObject(), {0.0f, 0.0f, -kLift}, kDropSeconds).setEase(Ease::Linear);
  Tween::ScaleTo(gameObject(), glm::vec3(0.0f), kDropSeconds).setEase(Ease::Spring);
  // The effect gets a shrinking tween of its own, and a diamond without a child skips it.
  if (transform()->childCount() > 0)
    Tween::ScaleTo(transform()->GetChild(0)->gameObject(), glm::vec3(0.0f), kDropSeconds)
        .setEase(Ease::Spring);
}

void Diamond::OffParticles() {
  if (transform()->childCount() > 0) transform()->GetChild(0)->gameObject()->SetActive(false);
}

void Diamond::Report(nlohmann::json& fields) const {
  const auto* box = GetComponent<BoxCollider>();
  fields["colliderEnabled"] = box && box->enabled();
}

}  // namespace tov
