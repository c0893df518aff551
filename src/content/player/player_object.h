#pragma once
// The player of a match and what goes with it: the player object, its controls on the
// in-match interface, and the follow camera with the see-through walls.
//
// The player object "Player" (tag "Player", layer "Player"), its centre one unit above the
// feet: CharacterController, PlayerMovement, FieldOfView, ShapeShiftManager;
//   child 0 "Skins"            one model per outfit index, all hidden; ChangeSkin shows one
//   (child 1)                  the disguise's place: a copied prop goes here
//   "sensor"                   layer "IgnoreRaycast"; trigger sphere and SphereDetection
//   "cage"                     the bars that drop over a caught player, hidden
//   "particleSystem"           the puff of every change of shape, hidden
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

namespace tov {
class GameObject;
class PlayerMovement;
class Transform;
struct Material;
}  // namespace tov

namespace tov::content::player {

struct PlayerSetup {
  glm::vec3 feet{0.0f};  // the level's player start
  float yaw = 0.0f;      // degrees
  GameObject* camera = nullptr;
  Transform* hud = nullptr;  // the in-match interface's content
  std::vector<std::shared_ptr<Material>> wallMaterials;
};

// Everything above; returns the player's movement.
PlayerMovement* AddPlayer(const PlayerSetup& setup);

PlayerMovement* BuildPlayer(glm::vec3 feet, float yaw);
// Sticks, jump and shape buttons (Space and E), the capture meter.
void BuildControls(Transform* hud, PlayerMovement& player);
// CameraController and WallDetector on the camera; TransparentMaterials on a scene object.
void FollowPlayer(GameObject& camera, PlayerMovement& player,
                  std::vector<std::shared_ptr<Material>> wallMaterials);

}  // namespace tov::content::player
