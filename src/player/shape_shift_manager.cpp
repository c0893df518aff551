/*
 * Turns the player into a copy of a found prop and back. Each Update asks the prop finder whether
 * a change is possible, remembers the prop a press would copy, and sets the button's visibility
 * and the player's layer; a press then picks the direction from isInOriginalShape. The flag and
 * the player's children go together: child 0 holds the character's skins, and child 1 is the copy
 * only while the flag is false.
 */
#include "player/shape_shift_manager.h"

#include <nlohmann/json.hpp>

#include "frontend/sound_manager.h"
#include "match/game_manager.h"
#include "platform/tween/tween.h"
#include "player/field_of_view.h"
#include "player/player_movement.h"

namespace tov {

namespace {

nlohmann::json PathOrNull(const GameObject* go) {
  return go ? nlohmann::json(PathOf(go)) : nlohmann::json();
}

}  // namespace

void ShapeShiftManager::Awake() {
  playerFOV = FindObjectOfType<FieldOfView>();
  playerScript = FindObjectOfType<PlayerMovement>();
}

Transform* ShapeShiftManager::Player() const {
  return playerScript ? playerScript->transform() : nullptr;
}

void ShapeShiftManager::Update() {
  canShift = playerFOV && playerFOV->CanSwitchShape();
  if (shiftButton) shiftButton->SetActive(canShift || !isInOriginalShape);
  if (Transform* player = Player()) {
    // Both conditions are checked again each frame, so a disguised player goes back to "Player" in
    // the first update that sees isMoving true.
    const bool hidden = !isInOriginalShape && !playerScript->isMoving;
    player->gameObject()->layer = LayerMask::NameToLayer(hidden ? "IgnoreRaycast" : "Player");
  }
  if (!canShift) {
    newShape = nullptr;
  } else if (GameObject* shape = playerFOV->Shape()) {
    newShape = shape;
  }
  // A first entry destroyed since the search keeps the prop found before.
}

void ShapeShiftManager::ShapeShiftButtonClick() {
  if (SoundManager::instance)
    SoundManager::instance->PlaySound(SoundManager::SoundType::ShapeSwitch);
  if (!isInOriginalShape) {
    ChangeToOriginal();
  } else if (newShape) {
    ChangeToNewShape();
  }
}

void ShapeShiftManager::ChangeToNewShape() {
  Transform* player = Player();
  if (!player) return;
  GameObject* copy = Instantiate(newShape.get(), player);
  // Without a copy the method stops before it hides the skins or sets the flag, so the character
  // stays visible.
  if (!copy) return;
  // ChangeToOriginal and Report look for the copy at child 1.
  copy->transform()->SetSiblingIndex(1);
  copy->transform()->localPosition(kCopyOffset);
  const float scale = GameManager::selectedMap == Maps::Mall ? kCopyScaleMall : kCopyScaleElsewhere;
  copy->transform()->localScale(glm::vec3(scale));
  if (Transform* skins = player->GetChild(0)) skins->gameObject()->SetActive(false);
  Tween::ScaleFrom(copy, glm::vec3(0.0f), kShiftSeconds);
  isInOriginalShape = false;
  playerScript->PlayParticleSystem();
}

void ShapeShiftManager::ChangeToOriginal() {
  Transform* player = Player();
  if (!player) return;
  // Child 1 is taken to be the copy, so this must run only while disguised; the button's check of
  // isInOriginalShape ensures that.
  if (Transform* copy = player->GetChild(1)) Destroy(copy->gameObject());
  if (Transform* skins = player->GetChild(0)) {
    skins->gameObject()->SetActive(true);
    Tween::ScaleTo(skins->gameObject(), glm::vec3(1.0f), kShiftSeconds);
  }
  isInOriginalShape = true;
  playerScript->PlayParticleSystem();
}

void ShapeShiftManager::Report(nlohmann::json& fields) const {
  fields["canShift"] = canShift;
  fields["isInOriginalShape"] = isInOriginalShape;
  fields["newShape"] = PathOrNull(newShape.get());
  Transform* player = Player();
  Transform* disguise = !isInOriginalShape && player ? player->GetChild(1) : nullptr;
  fields["disguise"] = PathOrNull(disguise ? disguise->gameObject() : nullptr);
  fields["shiftButton"] = PathOrNull(shiftButton.get());
}

}  // namespace tov
