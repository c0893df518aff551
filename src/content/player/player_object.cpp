/*
 * Assembles the player of a match and wires it to its controls and camera. AddPlayer runs the
 * steps: BuildPlayer makes the object tree with its components, BuildControls ties HUD buttons and
 * sticks to the match, and FollowPlayer points the camera at the player. The last two work on the
 * finished player, so BuildPlayer comes first. The player's origin is one unit above its feet, so
 * parts modelled from the ground up are shifted down by kFeet.
 */
#include "content/player/player_object.h"

#include <cmath>
#include <string>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "content/outfits/outfits.h"
#include "platform/core/engine.h"
#include "platform/geometry/primitives.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/render/components.h"
#include "platform/render/particle_burst.h"
#include "platform/services/overlays.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/joystick.h"
#include "platform/ui/key_shortcut.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"
#include "player/camera_controller.h"
#include "player/capture_meter.h"
#include "player/enemy_arrows.h"
#include "player/field_of_view.h"
#include "player/player_movement.h"
#include "player/shape_shift_manager.h"
#include "player/sphere_detection.h"
#include "player/transparent_materials.h"
#include "player/wall_detector.h"

namespace tov::content::player {

namespace {

namespace theme = ui::theme;
using theme::Place;

constexpr float kCentreHeight = 1.0f;  // the player's origin over its feet
constexpr glm::vec3 kFeet{0.0f, -kCentreHeight, 0.0f};
constexpr float kFinderRadius = 3.5f;  // how far a prop may be to be copied
constexpr float kFinderAngle = 120.0f;
constexpr float kSensorRadius = 1.1f;  // props touching the player

// The lambda runs on the first call only and its mesh is kept for the rest of the run. Each cage
// shares this one Mesh, so a change made through one cage would show in the others.
const std::shared_ptr<Mesh>& CageMesh() {
  static const std::shared_ptr<Mesh> mesh = [] {
    namespace prim = primitives;
    constexpr glm::vec4 kBars{0.30f, 0.30f, 0.36f, 1.0f};
    constexpr glm::vec4 kRim{0.85f, 0.25f, 0.24f, 1.0f};
    Mesh m;
    constexpr int kBarsRound = 12;
    for (int i = 0; i < kBarsRound; ++i) {
      // The bars stand 30 degrees apart on a circle of radius 0.85: bar 3 gets a = 90 degrees and
      // lands at x = 0.85, z = 0.
      const float a = glm::radians(360.0f * static_cast<float>(i) / kBarsRound);
      const glm::vec3 at{0.85f * std::sin(a), 1.25f, 0.85f * std::cos(a)};
      prim::Append(m, prim::Cylinder(0.04f, 2.5f, 6), glm::translate(glm::mat4(1.0f), at), kBars);
    }
    for (float y : {0.05f, 2.5f})
      prim::Append(m, prim::Cylinder(0.92f, 0.1f, 24), glm::translate(glm::mat4(1.0f), {0, y, 0}),
                   kRim);
    m.name = "Cage";
    return std::make_shared<Mesh>(std::move(m));
  }();
  return mesh;
}

GameObject* BuildCage(Transform* player) {
  // The material is new for each cage and gets only a name; the bar and rim colours were given to
  // the mesh.
  auto paint = std::make_shared<Material>();
  paint->name = "Cage";
  GameObject* cage = CreateGameObject("cage", player);
  cage->transform()->localPosition(kFeet);
  cage->AddComponent<MeshFilter>()->mesh = CageMesh();
  cage->AddComponent<MeshRenderer>()->sharedMaterial = std::move(paint);
  cage->SetActive(false);
  return cage;
}

template <class T>
void BindTo(ui::Button* button, T* target, void (T::*method)()) {
  // The listener holds a Ref instead of the raw pointer and tests it at each press, so a press
  // after the target is destroyed does nothing.
  button->onClick.AddSceneListener([ref = Ref<T>(target), method] {
    if (ref) (ref.get()->*method)();
  });
}

// A round HUD button with its key written under the label.
ui::Button* RoundButton(Transform* hud, const std::string& name, const std::string& label,
                        const std::string& key, const Place& place, glm::vec4 colour) {
  ui::Button* button = theme::MakeButton(hud, name, label, place, colour);
  button->GetComponent<ui::Image>()->spriteName = std::string(ui::Image::kCircle);
  ui::Text* hint =
      theme::MakeHudLabel(button->transform(), "Key", key,
                          Place::At({0.5f, 1.0f}, {0, 34}, {200, 44}), theme::kFontSmall);
  hint->raycastTarget = false;
  auto* shortcut = button->gameObject()->AddComponent<ui::KeyShortcut>();
  // Only two keys are mapped: "Space" gives "space" and any other text gives "e", so a button on a
  // further key needs another case here.
  shortcut->key = key == "Space" ? "space" : "e";
  shortcut->hint = hint->gameObject();
  return button;
}

void BuildCaptureMeter(Transform* hud) {
  GameObject* ring =
      theme::MakeElement(hud, "Capture Meter", Place::At({0.5f, 0.0f}, {0, 150}, {132, 132}));
  ui::Image* track =
      theme::MakeImage(ring->transform(), "Track", Place::Fill(), theme::kBarBack, 0.0f);
  track->spriteName = std::string(ui::Image::kCircle);
  track->raycastTarget = false;
  ui::Image* fill =
      theme::MakeImage(ring->transform(), "captureMeter", Place::Fill(), theme::kReward, 0.0f);
  fill->spriteName = std::string(ui::Image::kCircle);
  fill->fillMethod = FillMethod::Radial360;
  fill->fillOrigin = 2;  // from the top, clockwise like a clock hand
  fill->fillAmount(0.0f);
  fill->raycastTarget = false;
  // The margin of 26 leaves a band of the fill visible around the hole: the ring is 132 wide, so
  // the hole is 132 - 2 * 26 = 80.
  ui::Image* hole = theme::MakeImage(ring->transform(), "Hole", Place::Fill(26.0f),
                                     glm::vec4(0.10f, 0.11f, 0.20f, 0.55f), 0.0f);
  hole->spriteName = std::string(ui::Image::kCircle);
  hole->raycastTarget = false;
  ui::Text* eye =
      theme::MakeHudLabel(ring->transform(), "Warning", "!", Place::Fill(), theme::kFontHeading);
  eye->raycastTarget = false;
  // The meter receives just the parts that change, the fill and the warning, with its two colours;
  // the track and the hole stay as built.
  auto* meter = ring->AddComponent<CaptureMeter>();
  meter->fill = fill;
  meter->warning = eye->gameObject();
  meter->calm = theme::kReward;
  meter->urgent = theme::kDanger;
}

// Edge arrows toward the enemies that sense the player from off-screen.
void BuildEnemyArrows(Transform* hud) {
  // This is a fixed pool: all six arrows are made hidden here and handed to EnemyArrows, and none
  // are added later.
  constexpr int kArrows = 6;
  GameObject* layer = theme::MakeElement(hud, "enemyArrows", Place::Fill());
  auto* arrows = layer->AddComponent<EnemyArrows>();
  // Placed by their centres from the top-left corner, and turned about them.
  Place place = Place::At({0.0f, 0.0f}, {0, 0}, {90, 90});
  place.pivot = {0.5f, 0.5f};
  for (int i = 0; i < kArrows; ++i) {
    ui::Text* arrow = theme::MakeHudLabel(layer->transform(), "Arrow " + std::to_string(i),
                                          "\u25B2", place, theme::kFontTitle);
    arrow->color = theme::kDanger;
    arrow->gameObject()->SetActive(false);
    arrows->arrows.emplace_back(arrow->gameObject());
  }
}

}  // namespace

PlayerMovement* BuildPlayer(glm::vec3 feet, float yaw) {
  ConstructionScope scope;  // the tree is complete before any of it wakes
  GameObject* player = CreateGameObject("Player");
  player->tag = "Player";
  player->layer = LayerMask::NameToLayer("Player");
  // Subtracting kFeet lifts the origin: feet at y = 0 put the player at y = 1.
  player->transform()->position(feet - kFeet);
  player->transform()->eulerAngles({0.0f, yaw, 0.0f});
  auto* controller = player->AddComponent<CharacterController>();
  controller->radius = 0.45f;
  // Twice kCentreHeight, so a capsule centred on the origin ends at the feet; change the two
  // together.
  controller->height = 2.0f;

  // Made before the other children so that it is child 0. The models are added in catalogue order,
  // hidden ones included, so a model's child index is its outfit index: the third outfit is child
  // 2.
  GameObject* skins = CreateGameObject("Skins", player->transform());
  skins->transform()->localPosition(kFeet);
  for (const outfits::Outfit& outfit : outfits::Catalogue())
    outfits::CreateModel(outfit, skins->transform())->SetActive(false);

  // The sensor and the finder share this mask, so a prop must be on "Shapes" to be noticed by
  // either.
  const std::uint32_t shapes = LayerMask::GetMask({"Shapes"});
  GameObject* sensor = CreateGameObject("sensor", player->transform());
  // Off the layers the enemies look for: the sensor must never give the player away.
  sensor->layer = LayerMask::NameToLayer("IgnoreRaycast");
  auto* volume = sensor->AddComponent<SphereCollider>();
  volume->isTrigger = true;
  volume->radius = kSensorRadius;
  sensor->AddComponent<SphereDetection>()->usedLayer = shapes;

  GameObject* cage = BuildCage(player->transform());

  GameObject* puff = CreateGameObject("particleSystem", player->transform());
  puff->AddComponent<ParticleBurst>();
  puff->SetActive(false);

  auto* movement = player->AddComponent<PlayerMovement>();
  movement->cage = cage;
  movement->particleSystem = puff;
  auto* finder = player->AddComponent<FieldOfView>();
  finder->viewRadius = kFinderRadius;
  finder->viewAngle = kFinderAngle;
  finder->targetMask = shapes;
  finder->obstacleMask = LayerMask::GetMask({"Walls"});
  player->AddComponent<ShapeShiftManager>();
  return movement;
}

void BuildControls(Transform* hud, PlayerMovement& player) {
  // The sticks and buttons rest above the ads banner, which stays up over the match.
  const float bottom = -services::kBannerHeight;
  // The movement stick floats: it comes to where the thumb lands on the left of the screen.
  Place area;
  // The anchors stretch the touch area over the left half of the width and from 30% down to the
  // bottom edge; the zero size adds nothing to that.
  area.anchorMin = {0.0f, 0.3f};
  area.anchorMax = {0.5f, 1.0f};
  area.size = {0.0f, 0.0f};
  theme::MakeFloatingJoystick(hud, std::string(ui::Joystick::kPrimaryName), area,
                              Place::At({0.0f, 1.0f}, {90, bottom - 20}, {300, 300}));
  theme::MakeJoystick(hud, std::string(ui::Joystick::kCameraName),
                      Place::At({1.0f, 1.0f}, {-70, bottom - 20}, {280, 280}));

  // Offsets start at the bottom right corner and y grows downwards, so negative values move in and
  // up. With a banner 100 high, bottom is -100 and this button gets y = -160.
  BindTo(RoundButton(hud, "JumpButtonClick", "Jump", "Space",
                     Place::At({1.0f, 1.0f}, {-400, bottom - 60}, {190, 190}), theme::kPrimary),
         &player, &PlayerMovement::JumpButtonClick);
  // BuildPlayer adds this component, and it is used below without a null check, so the player
  // passed in must come from there.
  auto* shifter = player.GetComponent<ShapeShiftManager>();
  ui::Button* shape =
      RoundButton(hud, "shiftButton", "Shape", "E",
                  Place::At({1.0f, 1.0f}, {-115, bottom - 400}, {190, 190}), theme::kAccent);
  BindTo(shape, shifter, &ShapeShiftManager::ShapeShiftButtonClick);
  shape->gameObject()->SetActive(false);  // until a prop is found
  shifter->shiftButton = shape->gameObject();

  BuildCaptureMeter(hud);
  BuildEnemyArrows(hud);
}

void FollowPlayer(GameObject& camera, PlayerMovement& player,
                  std::vector<std::shared_ptr<Material>> wallMaterials) {
  auto* follow = camera.AddComponent<CameraController>();
  follow->target = player.transform();
  camera.AddComponent<WallDetector>();
  // The list is a by-value parameter, so moving it leaves the caller's list intact. The pointers
  // still lead to the same Material objects the caller holds.
  CreateGameObject("TransparentMaterials")->AddComponent<TransparentMaterials>()->materials =
      std::move(wallMaterials);
}

PlayerMovement* AddPlayer(const PlayerSetup& setup) {
  PlayerMovement* player = BuildPlayer(setup.feet, setup.yaw);
  // The HUD and the camera are each optional: a null one skips its step and the player is still
  // built and returned.
  if (setup.hud) BuildControls(setup.hud, *player);
  if (setup.camera) FollowPlayer(*setup.camera, *player, setup.wallMaterials);
  return player;
}

}  // namespace tov::content::player
