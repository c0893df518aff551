#pragma once
// The player's character in a match: reads "PrimaryJoyStick", runs on the world's x and z
// axes through the character controller, turns to the stick at once, jumps, falls, drives
// "Run" and "Jump" of the worn skin's animator, and ends the match as a capture once the
// enemies have kept the player in range for more than 5 seconds without a break.
//
// Object layout: the controller and this component on the player's object; child 0 holds
// one skin per outfit index (all hidden until ChangeSkin shows one); child 1 is left to
// the disguise.
#include <nlohmann/json_fwd.hpp>

#include "platform/core/engine.h"

namespace tov {

class Animator;
class CharacterController;

class PlayerMovement : public Behaviour {
 public:
  // Longest unbroken time in range that is not yet a capture, seconds.
  static constexpr float kCaptureSeconds = 5.0f;

  Ref<CharacterController> characterController;  // taken at start
  float jumpSpeed = 8.0f;                        // units per second, upward
  float gravity = 20.0f;                         // units per second squared
  float speed = 9.0f;             // units per second at full deflection; reward boxes change it
  glm::vec3 moveDirection{0.0f};  // velocity kept between frames; y vertical
  bool isJumped = false;          // a jump waiting for the next grounded frame
  bool isMoving = false;          // horizontal velocity not zero this frame
  Ref<Animator> animator;         // the worn skin's, set by ChangeSkin
  Ref<GameObject> particleSystem;
  Ref<GameObject> cage;  // hidden until a capture shows it

  // True before a match starts and after it ends: the player ignores input, enemies take no
  // decisions and the clock reports no minutes. Written only by the game manager.
  inline static bool isGameEnded = false;

  float timer = 0.0f;  // seconds in range without a break

  inline static Ref<PlayerMovement> instance;

  // The outfit index saved under "SelectedSkin" (default 0); writing saves the store.
  static int SelectedSkin();
  static void SelectedSkin(int value);

  void ChangeSkin();
  void JumpButtonClick();
  void CheckIfInRange();
  void CatchPlayer();
  void PlayParticleSystem();

  void Start() override;
  void Update() override;

  const char* ReportName() const override { return "PlayerMovement"; }
  void Report(nlohmann::json& fields) const override;
};

}  // namespace tov
