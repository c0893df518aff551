#pragma once
// A player on a floor, as the gameplay scene lays it out: the controller and the movement
// on the object, the skins under child 0 (each with its animator), the two sticks, and an
// enemy manager whose in-range register the test sets.
#include <string>
#include <vector>

#include "enemies/enemy_manager.h"
#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/ui/driver_hooks.h"
#include "platform/ui/input.h"
#include "platform/ui/joystick.h"
#include "player/player_movement.h"

namespace tov::test {

inline BoxCollider* Block(const std::string& name, glm::vec3 center, glm::vec3 size,
                          const char* layer = "Default") {
  GameObject* go = CreateGameObject(name);
  go->layer = LayerMask::NameToLayer(layer);
  go->transform()->position(center);
  auto* box = go->AddComponent<BoxCollider>();
  box->size = size;
  return box;
}

struct PlayerRig {
  GameObject* player = nullptr;
  PlayerMovement* movement = nullptr;
  CharacterController* controller = nullptr;
  std::vector<Animator*> skins;
  EnemyManager* enemies = nullptr;

  // `floorHalf`: half the floor's side; the floor's top is y = 0. The player's centre is
  // one unit over its feet.
  explicit PlayerRig(glm::vec3 start = {0.0f, 1.0f, 0.0f}, float floorHalf = 50.0f,
                     int skinCount = 2) {
    Block("Floor", {0.0f, -0.5f, 0.0f}, {floorHalf * 2.0f, 1.0f, floorHalf * 2.0f});
    CreateGameObject("PrimaryJoyStick")->AddComponent<ui::Joystick>();
    CreateGameObject("MoveCamera")->AddComponent<ui::Joystick>();
    enemies = CreateGameObject("EnemyManager")->AddComponent<EnemyManager>();

    ConstructionScope scope;
    player = CreateGameObject("Player");
    player->layer = LayerMask::NameToLayer("Player");
    player->transform()->position(start);
    controller = player->AddComponent<CharacterController>();
    GameObject* container = CreateGameObject("Skins", player->transform());
    for (int i = 0; i < skinCount; ++i) {
      GameObject* skin = CreateGameObject("Skin " + std::to_string(i), container->transform());
      auto* animator = skin->AddComponent<Animator>();
      animator->controller = humanoid::Controller();
      skin->SetActive(false);
      skins.push_back(animator);
    }
    movement = player->AddComponent<PlayerMovement>();
  }

  // The register as the enemies would leave it: one flag per vision.
  void InRange(bool inRange) { enemies->inRangeVariableList = {false, inRange}; }

  static void Stick(float x, float y, bool held) {
    ui::SetJoystick(ui::Joystick::kPrimaryName, x, y, held);
  }
  static void CameraStick(float x, float y, bool held) {
    ui::SetJoystick(ui::Joystick::kCameraName, x, y, held);
  }
  static void TapSpace() {
    ui::Input::KeyDown("space");
    ui::Input::KeyUp("space");
  }
  glm::vec3 Position() const { return player->transform()->position(); }
  float Yaw() const { return player->transform()->eulerAngles().y; }
};

}  // namespace tov::test
