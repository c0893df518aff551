/*
 * Registers a demo scene whose contents are built entirely in code when the scene is loaded: first
 * a small 3D world, then a canvas of themed UI controls over it. Shapes come from the geometry
 * primitives, either as a single mesh with its own material or as several parts merged into one
 * mesh that carries its colours in its vertices. Two behaviours move things afterwards, one
 * running a figure round a circle and one turning and bobbing the coin, while the figures' limbs
 * are left to the Animator. The UI's numbers and fill amounts are fixed samples, not tied to any
 * game state.
 */
#include "content/demo/demo_scene.h"

#include <cmath>
#include <memory>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/geometry/primitives.h"
#include "platform/render/components.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/joystick.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"

namespace tov::content {
namespace {

namespace theme = ui::theme;
using theme::Place;

// The world's palette: a few soft, saturated colours that sit well with the UI theme.
constexpr glm::vec4 kGrass{0.56f, 0.82f, 0.45f, 1.0f};
constexpr glm::vec4 kGrassDark{0.40f, 0.70f, 0.40f, 1.0f};
constexpr glm::vec4 kSand{0.99f, 0.91f, 0.74f, 1.0f};
constexpr glm::vec4 kStone{0.97f, 0.96f, 0.93f, 1.0f};
constexpr glm::vec4 kCoral{0.96f, 0.47f, 0.42f, 1.0f};
constexpr glm::vec4 kSun{1.00f, 0.80f, 0.30f, 1.0f};
constexpr glm::vec4 kTeal{0.30f, 0.74f, 0.76f, 1.0f};
constexpr glm::vec4 kLavender{0.68f, 0.58f, 0.93f, 1.0f};
constexpr glm::vec4 kOrange{1.00f, 0.60f, 0.28f, 1.0f};
constexpr glm::vec4 kBark{0.62f, 0.44f, 0.32f, 1.0f};
constexpr glm::vec4 kSkin{1.00f, 0.84f, 0.70f, 1.0f};
constexpr glm::vec4 kNavy{0.22f, 0.26f, 0.45f, 1.0f};
constexpr glm::vec4 kInk{0.12f, 0.12f, 0.18f, 1.0f};

// Scales first and translates second, so the scale acts about the part's own origin and `p` is not
// scaled with it.
glm::mat4 At(glm::vec3 p, glm::vec3 scale = glm::vec3(1.0f)) {
  return glm::scale(glm::translate(glm::mat4(1.0f), p), scale);
}

// Each call makes a separate material, so recolouring one prop leaves the others alone. The queue
// only needs passing for something that must not draw with the opaque objects, such as the glass
// wall.
std::shared_ptr<Material> Paint(glm::vec4 color, int queue = Material::kOpaqueQueue) {
  auto m = std::make_shared<Material>();
  m->color = color;
  m->renderQueue = queue;
  return m;
}

// A white material: the colour comes from the mesh's vertex colours.
const std::shared_ptr<Material>& VertexPaint() {
  // Made once and shared by every vertex-coloured mesh, so a change to this material would show on
  // all the trees and figures together.
  static const std::shared_ptr<Material> white = Paint(glm::vec4(1.0f));
  return white;
}

// Takes the mesh by value and moves it into shared ownership, so callers holding a named mesh must
// std::move it to avoid a copy, and must not use it afterwards.
MeshRenderer* AddMesh(GameObject* go, Mesh mesh, std::shared_ptr<Material> material) {
  go->AddComponent<MeshFilter>()->mesh = std::make_shared<Mesh>(std::move(mesh));
  auto* renderer = go->AddComponent<MeshRenderer>();
  renderer->sharedMaterial = std::move(material);
  return renderer;
}

// `yaw` is in degrees and `shadow` is the blob's radius. At 0 the renderer's shadow settings are
// left as they were created.
GameObject* Prop(const std::string& name, Mesh mesh, glm::vec3 position, float yaw,
                 std::shared_ptr<Material> material, float shadow = 0.0f) {
  GameObject* go = CreateGameObject(name);
  go->transform()->localPosition(position);
  go->transform()->localEulerAngles({0.0f, yaw, 0.0f});
  MeshRenderer* r = AddMesh(go, std::move(mesh), std::move(material));
  if (shadow > 0.0f) {
    r->castsBlobShadow = true;
    r->shadowRadius = shadow;
  }
  return go;
}

// Runs laps round a point, facing the way it goes.
class LapRunner : public Behaviour {
 public:
  glm::vec3 centre{0.0f};
  float radius = 3.0f;
  // Kept as a linear speed so that changing the radius alters the time per lap, not how fast the
  // feet should move.
  float speed = 3.2f;  // world units per second
  float angle = 0.0f;  // radians round the centre

  // The Animator is optional. Placing at once puts the object on its circle straight away,
  // wherever it was created.
  void Start() override {
    if (auto* a = GetComponent<Animator>()) a->SetBool("Run", true);
    Place();
  }
  void Update() override {
    // Arc length over radius gives radians, so the radius must not be zero. With the demo's 3.2
    // and 3.2 this is one radian a second, a lap in about 6.3 s.
    angle += speed / radius * Time::deltaTime;
    Place();
  }

 private:
  void Place() {
    // Angle 0 lies on the +z side of the centre and a quarter turn on the +x side. At angle 0 the
    // object is moving towards +x, which is the 90 degree yaw set below.
    transform()->position(centre + radius * glm::vec3(std::sin(angle), 0.0f, std::cos(angle)));
    // Anticlockwise seen from above: the heading is a quarter turn past the angle.
    transform()->eulerAngles({0.0f, glm::degrees(angle) + 90.0f, 0.0f});
  }
};

// Turns about the vertical axis and bobs, the way pickups catch the eye.
class Spinner : public Behaviour {
 public:
  float degreesPerSecond = 120.0f;
  float bobHeight = 0.12f;
  glm::vec3 home{0.0f};

  // The bob swings about the position held at this moment, so the object must be placed before
  // Start runs. A later move from outside is overwritten by the next Update.
  void Start() override { home = transform()->localPosition(); }
  void Update() override {
    // The turn adds up frame by frame, but the height is worked out afresh from `home` and the
    // clock, so the bob cannot drift. One bob takes 2π/3, about 2.1 s.
    transform()->Rotate({0.0f, degreesPerSecond * Time::deltaTime, 0.0f});
    const float t = static_cast<float>(Time::time);
    transform()->localPosition(home + glm::vec3(0.0f, bobHeight * std::sin(t * 3.0f), 0.0f));
  }
};

// Skin and shoes have defaults, so an outfit can be given as just shirt and trousers. The
// trousers' colour is used for the hair too.
struct Outfit {
  glm::vec4 shirt, trousers, skin = kSkin, shoes = kInk;
};

// The mesh's origin becomes the joint the bone turns about, so parts must be modelled around it.
// They also need vertex colours, since the material is plain white.
GameObject* Bone(const char* name, Transform* parent, glm::vec3 at, Mesh mesh) {
  GameObject* go = CreateGameObject(name, parent);
  go->transform()->localPosition(at);
  AddMesh(go, std::move(mesh), VertexPaint());
  return go;
}

// A chunky low-poly character on the humanoid rig: arms and legs pivot at the shoulders
// and hips so the poses swing them.
GameObject* Humanoid(const std::string& name, glm::vec3 position, float yaw, const Outfit& o) {
  namespace h = humanoid;
  // The root sits at ground level, and everything below is measured up from it: hips at 0.92,
  // shoulders at 0.92 + 0.66 = 1.58.
  GameObject* root = CreateGameObject(name);
  root->transform()->localPosition(position);
  root->transform()->localEulerAngles({0.0f, yaw, 0.0f});

  Mesh body;
  primitives::Append(body, primitives::Capsule(0.30f, 0.86f, 10, 3), At({0, 0.36f, 0}), o.shirt);
  primitives::Append(body, primitives::Cylinder(0.31f, 0.16f, 10), At({0, 0.06f, 0}), o.trousers);
  // Head and arms are parented to the torso and move with it. The legs hang from the root, so a
  // torso pose does not drag the feet along.
  GameObject* torso = Bone(h::kBody, root->transform(), {0, 0.92f, 0}, std::move(body));
  // Only the torso casts a blob, which gives one shadow per figure instead of one per limb.
  auto* shadow = torso->GetComponent<MeshRenderer>();
  shadow->castsBlobShadow = true;
  shadow->shadowRadius = 0.55f;

  Mesh head;
  primitives::Append(head, primitives::Sphere(0.30f, 1), glm::mat4(1.0f), o.skin);
  // Hair as a flattened cap, and two dark eyes looking ahead (+z).
  primitives::Append(head, primitives::Sphere(0.31f, 1),
                     At({0, 0.08f, -0.03f}, {1.0f, 0.72f, 0.98f}), o.trousers);
  // Each eye's centre is about 0.29 from the head's centre, just inside its 0.30 radius, so most
  // of the outer half of the small sphere shows.
  for (float x : {-0.11f, 0.11f})
    primitives::Append(head, primitives::Sphere(0.05f, 0), At({x, 0.0f, 0.27f}), kInk);
  Bone(h::kHead, torso->transform(), {0, 0.98f, 0}, std::move(head));

  for (const auto& [bone, x] : {std::pair{h::kArmLeft, 0.40f}, std::pair{h::kArmRight, -0.40f}}) {
    Mesh arm;
    // The capsule is 0.56 long and centred 0.24 below the joint, so it runs from 0.04 above the
    // shoulder to 0.52 below it. The hand at 0.54 overlaps its end, leaving no gap when the arm
    // swings.
    primitives::Append(arm, primitives::Capsule(0.10f, 0.56f, 8, 2), At({0, -0.24f, 0}), o.shirt);
    primitives::Append(arm, primitives::Sphere(0.11f, 0), At({0, -0.54f, 0}), o.skin);
    Bone(bone, torso->transform(), {x, 0.66f, 0}, std::move(arm));
  }
  for (const auto& [bone, x] : {std::pair{h::kLegLeft, 0.15f}, std::pair{h::kLegRight, -0.15f}}) {
    Mesh leg;
    // The leg reaches 0.77 below the hip and the shoe spans 0.73 to 0.87, so the two overlap and
    // the sole ends 0.05 above the root. The shoe is shifted towards +z, the way the figure faces.
    primitives::Append(leg, primitives::Capsule(0.12f, 0.78f, 8, 2), At({0, -0.38f, 0}),
                       o.trousers);
    primitives::Append(leg, primitives::Box({0.22f, 0.14f, 0.32f}), At({0, -0.80f, 0.05f}),
                       o.shoes);
    Bone(bone, root->transform(), {x, 0.92f, 0}, std::move(leg));
  }
  // Last, so the rig is complete when it binds.
  root->AddComponent<Animator>()->controller = h::Controller();
  return root;
}

GameObject* Tree(const std::string& name, glm::vec3 at, float size) {
  Mesh tree;
  primitives::Append(tree, primitives::Cylinder(0.16f, 1.0f, 7), At({0, 0.5f, 0}), kBark);
  // The trunk ends at 1.0, this cone spans 0.8 to 2.3 and the next 1.65 to 2.85, so each part
  // hides the joint with the one below.
  primitives::Append(tree, primitives::Cone(0.95f, 1.5f, 8), At({0, 1.55f, 0}), kGrassDark);
  primitives::Append(tree, primitives::Cone(0.72f, 1.2f, 8), At({0, 2.25f, 0}), kGrassDark);
  // The yaw is derived from the size merely to vary the trees: 1.2 gives 48 degrees and 0.9 gives
  // 36.
  GameObject* go = Prop(name, std::move(tree), at, size * 40.0f, VertexPaint(), 0.8f * size);
  // The mesh starts at y = 0, so scaling it about its origin keeps the trunk on the ground.
  go->transform()->localScale(glm::vec3(size));
  return go;
}

void BuildWorld() {
  RenderSettings::skyTop = {0.38f, 0.66f, 0.97f};
  RenderSettings::skyBottom = {0.85f, 0.94f, 1.0f};
  RenderSettings::ambient = glm::vec3(0.52f);
  // The same colour as the sky's bottom, so distant ground fades into the horizon. Change the two
  // together.
  RenderSettings::fogColor = {0.85f, 0.94f, 1.0f};
  RenderSettings::fogStart = 22.0f;
  RenderSettings::fogEnd = 60.0f;

  GameObject* cam = CreateGameObject("Main Camera");
  cam->tag = "MainCamera";
  // Aimed to the right of the plaza so the world shows beside the menu panel.
  cam->transform()->position({6.4f, 7.0f, -9.6f});
  // The direction depends on where the camera stands, so the position has to be set first.
  cam->transform()->LookAt({3.0f, 0.4f, 1.2f});
  cam->AddComponent<Camera>()->fieldOfView = 48.0f;

  GameObject* sun = CreateGameObject("Directional Light");
  // The light is never moved from the origin, so this point serves as a direction: steeply down
  // and towards +z.
  sun->transform()->LookAt(glm::vec3(-0.3f, -0.85f, 0.42f));
  sun->AddComponent<Light>()->intensity = 0.62f;

  Prop("Ground", primitives::Plane({80, 80}, 1), {0, 0, 0}, 0, Paint(kGrass));
  // Raised by half its thickness, the disc's top lies at 0.06, clear of the ground plane, so the
  // two surfaces do not flicker against each other.
  Prop("Plaza", primitives::Cylinder(5.2f, 0.06f, 24), {0, 0.03f, 0}, 0, Paint(kSand));

  // The primitives, each on a little pedestal round the back of the plaza.
  struct Piece {
    const char* name;
    Mesh mesh;
    glm::vec4 color;
    float height;  // of the shape, to sit it on its pedestal
  };
  Piece pieces[] = {
      {"Box", primitives::Box({0.9f, 0.9f, 0.9f}), kCoral, 0.9f},
      {"Cylinder", primitives::Cylinder(0.45f, 1.0f, 12), kTeal, 1.0f},
      {"Sphere", primitives::Sphere(0.5f, 1), kLavender, 1.0f},
      {"Capsule", primitives::Capsule(0.36f, 1.3f, 10, 3), kSun, 1.3f},
      {"Cone", primitives::Cone(0.5f, 1.1f, 10), kOrange, 1.1f},
  };
  // The five pieces stand 30 degrees apart from -60 to 60, measured from +z. The first is at about
  // (-5.7, 0, 3.3) and the middle one at (0, 0, 6.6), outside the plaza's 5.2 radius. The count
  // must match `pieces`.
  for (int i = 0; i < 5; ++i) {
    const float a = glm::radians(-60.0f + 30.0f * static_cast<float>(i));
    const glm::vec3 base(6.6f * std::sin(a), 0.0f, 6.6f * std::cos(a));
    Prop(std::string(pieces[i].name) + " Pedestal", primitives::Cylinder(0.7f, 0.3f, 12),
         base + glm::vec3(0, 0.15f, 0), 0, Paint(kStone));
    // Half the shape's height is added to the pedestal's top at 0.3, so the box's centre is at
    // 0.75. The mesh is moved out, which is fine as each piece is used once.
    Prop(pieces[i].name, std::move(pieces[i].mesh),
         base + glm::vec3(0, 0.3f + pieces[i].height * 0.5f, 0), 25.0f, Paint(pieces[i].color),
         0.55f);
  }

  Tree("Tree 1", {-7.5f, 0, 3.0f}, 1.2f);
  Tree("Tree 2", {-8.2f, 0, -2.6f}, 0.9f);
  Tree("Tree 3", {7.6f, 0, 2.4f}, 1.0f);
  Tree("Tree 4", {11.5f, 0, 6.5f}, 1.3f);
  Tree("Tree 5", {-3.0f, 0, 10.5f}, 1.4f);
  Tree("Tree 6", {4.2f, 0, 11.0f}, 1.1f);
  // Flattened to a half-height of 0.56 with centres at 0.35, the bushes sink 0.21 into the ground
  // and look rooted instead of resting on a point.
  for (const glm::vec3 p : {glm::vec3(-6.0f, 0.35f, -5.5f), glm::vec3(5.6f, 0.35f, -6.0f),
                            glm::vec3(-9.5f, 0.35f, 6.8f)})
    Prop("Bush", primitives::Sphere(0.7f, 1), p, 0, Paint(kGrassDark), 0.7f)
        ->transform()
        ->localScale({1.3f, 0.8f, 1.1f});

  // A see-through wall the runner passes behind.
  Prop("Glass Wall", primitives::Box({4.2f, 2.4f, 0.18f}), {-2.2f, 1.2f, -1.2f}, -18.0f,
       Paint({0.78f, 0.92f, 1.0f, 0.5f}, 2900));

  GameObject* coin = Prop("Coin", primitives::Cylinder(0.38f, 0.1f, 16), {1.2f, 0.8f, -2.6f}, 0,
                          Paint(kSun), 0.35f);
  coin->transform()->localEulerAngles({90.0f, 0.0f, 0.0f});
  // The coin is tipped onto its edge, so the spin goes on an upright parent whose vertical axis is
  // unaffected by that tilt. Both are at the same point when joined, so the coin turns in place
  // instead of circling its parent.
  GameObject* spin = CreateGameObject("Coin Spin");
  spin->transform()->localPosition({1.2f, 0.8f, -2.6f});
  coin->transform()->SetParent(spin->transform(), true);
  spin->AddComponent<Spinner>();

  GameObject* runner = Humanoid("Runner", {0, 0, 0}, 0, Outfit{kTeal, kNavy});
  auto* laps = runner->AddComponent<LapRunner>();
  laps->radius = 3.2f;
  // Starts the lap at about (-1.1, 0, -3.0), on the camera's side of the plaza.
  laps->angle = glm::radians(200.0f);

  GameObject* dancer = Humanoid("Dancer", {3.4f, 0, 2.2f}, 210.0f, Outfit{kCoral, kLavender});
  dancer->GetComponent<Animator>()->SetBool("Taunt", true);
}

void BuildInterface() {
  // Each place below gives an anchor, an offset and a size. Y grows downwards, so {0, 1} is the
  // bottom left and a negative y offset there lifts the control off the edge.
  GameObject* canvas = theme::MakeCanvas("Canvas");
  Transform* root = canvas->transform();

  // Top left: the wallet card with its goal bars.
  ui::Image* card = theme::MakeImage(root, "Wallet", Place::At({0, 0}, {36, 36}, {560, 196}),
                                     theme::kPanel, theme::kRadiusMedium);
  card->shadowColor = theme::kShadow;
  card->shadowOffset = {0, 8};
  Transform* c = card->transform();
  ui::Image* coin =
      theme::MakeImage(c, "CoinIcon", Place::At({0, 0}, {28, 30}, {58, 58}), theme::kReward, 0);
  coin->spriteName = std::string(ui::Image::kCircle);
  coin->shadowColor = glm::vec4(0.90f, 0.60f, 0.12f, 1.0f);
  coin->shadowOffset = {0, 5};
  ui::Text* coins =
      theme::MakeLabel(c, "coinsText", "12 / 20", Place::At({0, 0}, {104, 28}, {200, 60}),
                       theme::kFontBody, theme::kTextDark);
  coins->bold = true;
  coins->alignment = ui::TextAnchor::MiddleLeft;
  // The fill repeats the label by hand: 12 / 20 is 0.6, and 3 / 8 below is 0.375. Change a label
  // and its bar together.
  theme::MakeBar(c, "coinsProgress", Place::At({0, 0}, {300, 44}, {230, 34}), theme::kReward)
      ->fillAmount(0.6f);
  ui::Image* gem = theme::MakeImage(c, "DiamondIcon", Place::At({0, 0}, {28, 110}, {58, 58}),
                                    theme::kAccent, theme::kRadiusSmall);
  gem->shadowColor = glm::vec4(0.10f, 0.56f, 0.52f, 1.0f);
  gem->shadowOffset = {0, 5};
  ui::Text* gems =
      theme::MakeLabel(c, "diamondsText", "3 / 8", Place::At({0, 0}, {104, 108}, {200, 60}),
                       theme::kFontBody, theme::kTextDark);
  gems->bold = true;
  gems->alignment = ui::TextAnchor::MiddleLeft;
  theme::MakeBar(c, "diamondsProgress", Place::At({0, 0}, {300, 124}, {230, 34}), theme::kAccent)
      ->fillAmount(0.375f);

  // Top middle: the match clock as a draining ring, and a hint over the 3D view.
  ui::Image* ringBack = theme::MakeImage(root, "Timer", Place::At({0.5f, 0}, {0, 28}, {130, 130}),
                                         glm::vec4(1, 1, 1, 0.85f), 0);
  ringBack->spriteName = std::string(ui::Image::kCircle);
  ui::Image* ring =
      theme::MakeImage(ringBack->transform(), "timerFill", Place::Fill(10), theme::kDanger, 0);
  ring->spriteName = std::string(ui::Image::kCircle);
  ring->fillMethod = FillMethod::Radial360;
  ring->fillOrigin = 2;
  ring->fillAmount(0.7f);
  // Covers the middle of the ring. With margins of 10 and 26 inside 130, the ring is 110 across
  // and the face 78, leaving a band 16 wide. It is created after the ring so that it lies on top.
  ui::Image* face =
      theme::MakeImage(ringBack->transform(), "Face", Place::Fill(26), theme::kPanel, 0);
  face->spriteName = std::string(ui::Image::kCircle);
  theme::MakeLabel(face->transform(), "timerText", "1:24", Place::Fill(), theme::kFontSmall,
                   theme::kTextDark)
      ->bold = true;
  theme::MakeHudLabel(root, "infoText", "Find a hiding spot!",
                      Place::At({0.5f, 0}, {-170, 172}, {760, 80}), theme::kFontHeading);

  // Top right: pause.
  ui::Button* pause = theme::MakeButton(root, "PauseGame(true)", "II",
                                        Place::At({1, 0}, {-36, 36}, {110, 110}), theme::kAccent);
  // The circle sprite on a square rectangle makes the button round. Unequal sides would give an
  // ellipse.
  pause->GetComponent<ui::Image>()->spriteName = std::string(ui::Image::kCircle);

  // Right: a menu panel with every control of the theme.
  GameObject* panel = theme::MakePanel(root, "menuPanel", {620, 650}, /*backdrop=*/false);
  Transform* content = theme::ContentOf(panel);
  auto* place = content->gameObject()->GetComponent<ui::RectTransform>();
  // Pins the panel by its top right corner. Equal anchors keep its size fixed, and the matching
  // pivot makes the offset run from corner to corner. The pause button ends at 36 + 110 = 146, so
  // starting at 178 leaves a gap of 32.
  place->anchorMin = place->anchorMax = place->pivot = {1.0f, 0.0f};
  place->anchoredPosition = {-48.0f, 178.0f};
  // The ribbon rises 34 above the panel's edge and its other 70 hang inside, which is why the
  // first row starts at 88.
  ui::Image* ribbon =
      theme::MakeImage(content, "Header", Place::At({0.5f, 0}, {0, -34}, {420, 104}),
                       theme::kPrimary, theme::kRadiusMedium);
  // Only the colour channels are darkened. Scaling the whole vec4 would make the shadow
  // see-through as well.
  ribbon->shadowColor = glm::vec4(glm::vec3(theme::kPrimary) * 0.72f, 1.0f);
  ribbon->shadowOffset = {0, 8};
  ui::Text* title = theme::MakeHudLabel(ribbon->transform(), "Title", "Tovrane", Place::Fill(),
                                        theme::kFontHeading);
  title->effectColor = glm::vec4(glm::vec3(theme::kPrimaryDark) * 0.8f, 0.9f);
  theme::MakeLabel(content, "NameLabel", "Your name", Place::At({0, 0}, {50, 88}, {520, 48}),
                   theme::kFontSmall, theme::kTextDark)
      ->alignment = ui::TextAnchor::MiddleLeft;
  // The rows share a left edge of 50 and a width of 520, which leaves an equal margin of 50 on the
  // right of the 620 panel.
  theme::MakeInputField(content, "inputField", "Type a name",
                        Place::At({0, 0}, {50, 138}, {520, 88}))
      ->text("Mia");
  theme::MakeLabel(content, "DifficultyLabel", "Difficulty",
                   Place::At({0, 0}, {50, 238}, {520, 48}), theme::kFontSmall, theme::kTextDark)
      ->alignment = ui::TextAnchor::MiddleLeft;
  theme::MakeDropdown(content, "dropDown", {"Easy", "Medium", "Hard"},
                      Place::At({0, 0}, {50, 288}, {520, 88}));
  theme::MakeLabel(content, "LoadingLabel", "Loading the mall...",
                   Place::At({0, 0}, {50, 390}, {520, 44}), theme::kFontSmall, theme::kTextDark)
      ->alignment = ui::TextAnchor::MiddleLeft;
  theme::MakeBar(content, "progressBar", Place::At({0, 0}, {50, 436}, {520, 30}), theme::kSuccess)
      ->fillAmount(0.45f);
  theme::MakeButton(content, "LetsStartTheGame", "Play", Place::At({0, 1}, {50, -44}, {300, 104}));
  // Anchored to the right edge, this button starts at 620 - 50 - 196 = 374, while Play ends at
  // 350, so 24 stays free between them.
  theme::MakeButton(content, "Shop", "Shop", Place::At({1, 1}, {-50, -44}, {196, 104}),
                    theme::kAccent);

  // Bottom: the movement stick and the jump button.
  theme::MakeJoystick(root, std::string(ui::Joystick::kPrimaryName),
                      Place::At({0, 1}, {80, -70}, {300, 300}));
  ui::Button* jump = theme::MakeButton(root, "Jump", "Jump",
                                       Place::At({1, 1}, {-90, -44}, {170, 170}), theme::kPrimary);
  jump->GetComponent<ui::Image>()->spriteName = std::string(ui::Image::kCircle);
}

}  // namespace

// Only stores the builder under the scene's name, so it has to be called before that scene is
// loaded. The lambda captures nothing and so depends on no state from the time of registration.
void RegisterDemoScene() {
  SceneManager::Register(std::string(kDemoSceneName), [] {
    BuildWorld();
    BuildInterface();
  });
}

}  // namespace tov::content
