/*
 * Moves the player and tracks how long enemies have had it in range. Start publishes the instance
 * and picks the saved skin, whose animator the updates then drive. Each update first advances the
 * capture timer, then latches a jump, feeds the animator, turns toward the stick and moves the
 * controller. Once isGameEnded is set, all of this stops, the timer included.
 */
#include "player/player_movement.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "economy/pref_keys.h"
#include "enemies/enemy_manager.h"
#include "match/game_manager.h"
#include "platform/animation/animator.h"
#include "platform/physics/character_controller.h"
#include "platform/prefs/prefs.h"
#include "platform/tween/tween.h"
#include "platform/ui/input.h"
#include "platform/ui/joystick.h"

namespace tov {

int PlayerMovement::SelectedSkin() {
  return Prefs::GetInt(PrefKeys::kSelectedSkin, PrefKeys::kSelectedSkinDefault);
}

void PlayerMovement::SelectedSkin(int value) {
  Prefs::SetInt(PrefKeys::kSelectedSkin, value);
  Prefs::Save();
}

void PlayerMovement::Start() {
  // CaptureMeter reads the timer through this and shows 0 until it is set.
  instance = this;
  characterController = GetComponent<CharacterController>();
  ChangeSkin();
}

void PlayerMovement::ChangeSkin() {
  Transform* skins = transform()->GetChild(0);
  Transform* skin = skins ? skins->GetChild(SelectedSkin()) : nullptr;
  if (!skin) {
    // A saved index with no skin behind it (a damaged store): the player still plays.
    Debug::Log("No skin " + std::to_string(SelectedSkin()) + " on " + gameObject()->name);
    // The animator stays as it was; Update checks it for null before use.
    return;
  }
  skin->gameObject()->SetActive(true);
  animator = skin->gameObject()->GetComponent<Animator>();
  if (animator) Debug::Log("animatorrr " + animator->gameObject()->name);
}

void PlayerMovement::Update() {
  if (isGameEnded) return;
  CheckIfInRange();
  CharacterController* controller = characterController.get();
  if (!controller) return;

  // The request is latched until the grounded branch below uses it, so a press from
  // JumpButtonClick is kept too. The animator reads it before it is cleared.
  if (controller->isGrounded()) isJumped = isJumped || ui::Input::GetKeyDown("space");

  if (animator) {
    Debug::Log("in animator");
    animator->SetBool("Jump", isJumped);
    animator->SetBool("Run", ui::Joystick::isHeld);
  }

  const glm::vec2 stick = ui::Joystick::AxesOf(ui::Joystick::kPrimaryName);
  const float h = stick.x, v = stick.y;
  // Heading is measured from +z toward +x: a stick of (1, 0) gives 90 degrees. Without a held
  // stick the last heading stays.
  if (ui::Joystick::isHeld) transform()->eulerAngles({0.0f, glm::degrees(std::atan2(h, v)), 0.0f});

  if (controller->isGrounded()) {
    // Replaces the whole velocity, including the fall speed built up so far. In the air this is
    // skipped, so the sideways speed from take-off is kept and only gravity changes it.
    moveDirection = glm::vec3(h * speed, 0.0f, v * speed);
    if (isJumped) {
      moveDirection.y = jumpSpeed;
      isJumped = false;
    }
  }
  moveDirection.y -= gravity * Time::deltaTime;
  // Velocity times the frame time gives the step; gravity was already scaled once to change the
  // velocity.
  controller->Move(moveDirection * Time::deltaTime);
  isMoving = moveDirection.x != 0.0f || moveDirection.z != 0.0f;
}

void PlayerMovement::JumpButtonClick() {
  if (characterController && characterController->isGrounded()) isJumped = true;
}

void PlayerMovement::CheckIfInRange() {
  const bool inRange = EnemyManager::instance && EnemyManager::instance->IsPlayerInRange();
  if (inRange) {
    timer += Time::deltaTime;
    if (timer > kCaptureSeconds) CatchPlayer();
  } else if (timer != 0.0f) {
    // One frame out of range loses the whole count, so only unbroken time leads to a capture.
    timer = 0.0f;
  }
}

void PlayerMovement::CatchPlayer() {
  if (isGameEnded) return;
  // Reported before the cage check, so a capture counts even when no cage is set.
  if (auto* manager = FindObjectOfType<GameManager>()) manager->IsGameCompleted(true, "");
  if (!cage) return;
  cage->SetActive(true);
  Tween::ScaleFrom(cage.get(), glm::vec3(0.0f), 0.2f).setEase(Ease::Spring);
}

void PlayerMovement::PlayParticleSystem() {
  if (!particleSystem) return;
  // Switching off first makes an object that is already active go through activation again.
  particleSystem->SetActive(false);
  particleSystem->SetActive(true);
}

void PlayerMovement::Report(nlohmann::json& fields) const {
  fields["timer"] = timer;
  fields["speed"] = speed;
  fields["isMoving"] = isMoving;
  fields["isJumped"] = isJumped;
  fields["isGameEnded"] = isGameEnded;
  fields["moveDirection"] = {moveDirection.x, moveDirection.y, moveDirection.z};
  fields["isGrounded"] = characterController && characterController->isGrounded();
  fields["animator"] = animator ? nlohmann::json(PathOf(animator->gameObject())) : nlohmann::json();
}

}  // namespace tov
