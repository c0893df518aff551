#include "content/templates/templates.h"

#include <memory>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "enemies/enemy.h"
#include "enemies/enemy_field_of_view.h"
#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/geometry/primitives.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/render/components.h"
#include "spawning/coin.h"
#include "spawning/diamond.h"
#include "spawning/reward_box.h"
#include "spawning/rotate.h"
#include "spawning/spawn_manager.h"
#include "spawning/spawn_points.h"

namespace tov::templates {

namespace {

namespace prim = primitives;

constexpr glm::vec4 kGold{1.00f, 0.80f, 0.22f, 1.0f};
constexpr glm::vec4 kGoldDeep{0.93f, 0.62f, 0.12f, 1.0f};
constexpr glm::vec4 kGem{0.38f, 0.86f, 1.00f, 1.0f};
constexpr glm::vec4 kGemDeep{0.20f, 0.55f, 0.95f, 1.0f};
constexpr glm::vec4 kSparkle{0.85f, 0.97f, 1.00f, 0.55f};
constexpr glm::vec4 kGift{0.62f, 0.42f, 0.93f, 1.0f};
constexpr glm::vec4 kRibbon{1.00f, 0.84f, 0.30f, 1.0f};
// The seekers wear red, so the player tells them from props and from the own character.
constexpr glm::vec4 kSeekerShirt{0.90f, 0.25f, 0.24f, 1.0f};
constexpr glm::vec4 kSeekerTrousers{0.27f, 0.18f, 0.22f, 1.0f};
constexpr glm::vec4 kSeekerBand{1.00f, 0.93f, 0.86f, 1.0f};
// The seeker's cap: navy with a gold badge, headgear no outfit of the player wears.
constexpr glm::vec4 kSeekerCap{0.13f, 0.17f, 0.36f, 1.0f};
constexpr glm::vec4 kSeekerBadge{1.00f, 0.80f, 0.22f, 1.0f};
constexpr glm::vec4 kSkin{1.00f, 0.84f, 0.70f, 1.0f};
constexpr glm::vec4 kInk{0.12f, 0.12f, 0.18f, 1.0f};

constexpr float kEnemySpeed = 4.0f;  // the enemies' walking speed, also after a reward ends

// The vision. A 90-degree cone of 8 units reaches across a room of the Home map and well
// into a Mall hall without covering it, so the player can slip past behind an enemy; at
// 2 degrees a ray the clipped cone still follows wall corners, and four bisection steps
// place a corner within an eighth of a ray. Walls block sight; props do not, so hiding
// behind one is no cover (only a disguise is).
constexpr float kViewRadius = 8.0f;
constexpr float kViewAngle = 90.0f;
constexpr float kMeshResolution = 0.5f;
constexpr int kEdgeResolveIterations = 4;
constexpr float kEdgeDstThreshold = 0.5f;
// The cone's plane, just above the floor: walls rise from the floor and clip it, and the
// floor and the cone never fight for the same depth.
constexpr float kViewHeight = 0.06f;

glm::mat4 At(glm::vec3 p, glm::vec3 scale = glm::vec3(1.0f)) {
  return glm::scale(glm::translate(glm::mat4(1.0f), p), scale);
}

glm::mat4 Turned(glm::vec3 p, float degrees, glm::vec3 axis, glm::vec3 scale = glm::vec3(1.0f)) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), p);
  m = glm::rotate(m, glm::radians(degrees), axis);
  return glm::scale(m, scale);
}

std::shared_ptr<Material> Paint(const char* name, glm::vec4 color = glm::vec4(1.0f),
                                int queue = Material::kOpaqueQueue) {
  auto material = std::make_shared<Material>();
  material->name = name;
  material->color = color;
  material->renderQueue = queue;
  return material;
}

// White: the colours come from the meshes' vertex colours. One for every template.
const std::shared_ptr<Material>& VertexPaint() {
  static const std::shared_ptr<Material> white = Paint("Template Paint");
  return white;
}

// Built once and shared by every copy.
std::shared_ptr<Mesh> Shared(Mesh mesh, const char* name) {
  mesh.name = name;
  mesh.ShrinkToFit();
  return std::make_shared<Mesh>(std::move(mesh));
}

void AddModel(GameObject& go, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material) {
  go.AddComponent<MeshFilter>()->mesh = std::move(mesh);
  go.AddComponent<MeshRenderer>()->sharedMaterial = std::move(material);
}

BoxCollider* AddTrigger(GameObject& go, glm::vec3 size, glm::vec3 center = glm::vec3(0.0f)) {
  auto* box = go.AddComponent<BoxCollider>();
  box->isTrigger = true;
  box->size = size;
  box->center = center;
  return box;
}

// An upright coin facing +z: a rim and a raised face on both sides. Symmetric under a half
// turn about y, so its looping half-turn spin never shows a jump. A coin is some 30 pixels
// across on a phone and there are dozens of them: 12 sides still read as round there (a
// side strays half a pixel from the circle), and a multiple of 4 keeps the outline's extent
// on x and y, so the blob shadow and the culling bounds stay those of a true disc.
const std::shared_ptr<Mesh>& CoinMesh() {
  static const std::shared_ptr<Mesh> mesh = [] {
    constexpr int kSides = 12;
    Mesh m;
    prim::Append(m, prim::Cylinder(0.45f, 0.10f, kSides), Turned({}, 90.0f, {1, 0, 0}), kGoldDeep);
    prim::Append(m, prim::Cylinder(0.34f, 0.14f, kSides), Turned({}, 90.0f, {1, 0, 0}), kGold);
    prim::Append(m, prim::Box({0.10f, 0.34f, 0.16f}), At({}), kGoldDeep);
    return Shared(std::move(m), "Coin");
  }();
  return mesh;
}

// A cut gem whose axis is its own z: a crown and a longer pavilion.
const std::shared_ptr<Mesh>& GemMesh() {
  static const std::shared_ptr<Mesh> mesh = [] {
    Mesh m;
    prim::Append(m, prim::Cylinder(0.36f, 0.10f, 8), Turned({0, 0, 0.10f}, 90.0f, {1, 0, 0}), kGem);
    prim::Append(m, prim::Cone(0.30f, 0.16f, 8), Turned({0, 0, 0.23f}, 90.0f, {1, 0, 0}), kGem);
    prim::Append(m, prim::Cone(0.36f, 0.50f, 8), Turned({0, 0, -0.20f}, -90.0f, {1, 0, 0}),
                 kGemDeep);
    return Shared(std::move(m), "Diamond");
  }();
  return mesh;
}

// Four small glints round the gem, drawn blended so they read as light, not matter.
const std::shared_ptr<Mesh>& SparkleMesh() {
  static const std::shared_ptr<Mesh> mesh = [] {
    Mesh m;
    const glm::vec3 spots[] = {{0.52f, 0.0f, 0.18f},
                               {-0.48f, 0.10f, -0.05f},
                               {0.05f, -0.50f, 0.32f},
                               {-0.10f, 0.46f, -0.25f}};
    for (const glm::vec3& p : spots)
      prim::Append(m, prim::Sphere(0.07f, 0), At(p, {1.0f, 1.0f, 1.6f}), glm::vec4(1.0f));
    return Shared(std::move(m), "Sparkle");
  }();
  return mesh;
}

const std::shared_ptr<Mesh>& GiftMesh() {
  static const std::shared_ptr<Mesh> mesh = [] {
    Mesh m;
    prim::Append(m, prim::Box({0.90f, 0.80f, 0.90f}), At({0, -0.05f, 0}), kGift);
    prim::Append(m, prim::Box({1.0f, 0.18f, 1.0f}), At({0, 0.40f, 0}), kGift);
    prim::Append(m, prim::Box({0.16f, 0.94f, 1.02f}), At({0, 0.02f, 0}), kRibbon);
    prim::Append(m, prim::Box({1.02f, 0.94f, 0.16f}), At({0, 0.02f, 0}), kRibbon);
    // A bow of two flattened loops on top.
    for (float x : {-0.16f, 0.16f})
      prim::Append(m, prim::Sphere(0.14f, 1), At({x, 0.56f, 0}, {1.2f, 0.6f, 0.7f}), kRibbon);
    return Shared(std::move(m), "Reward Box");
  }();
  return mesh;
}

}  // namespace

const ConeLook& ConeMaterials() {
  // Unlit and see-through. Besides red against green, the two differ in lightness and
  // opacity (a deep, denser red over a pale, thin green), so they stay apart without hue.
  static const ConeLook look = [] {
    ConeLook l;
    l.red = Paint("redMat", {0.72f, 0.04f, 0.06f, 0.70f}, Material::kFirstBlendedQueue);
    l.red->unlit = true;
    l.green = Paint("greenMat", {0.62f, 1.00f, 0.62f, 0.34f}, Material::kFirstBlendedQueue);
    l.green->unlit = true;
    return l;
  }();
  return look;
}

namespace {

GameObject* Bone(const char* name, Transform* parent, glm::vec3 at, std::shared_ptr<Mesh> mesh) {
  GameObject* go = CreateGameObject(name, parent);
  go->transform()->localPosition(at);
  AddModel(*go, std::move(mesh), VertexPaint());
  return go;
}

// The seeker's body parts, built once and shared by every seeker (poses move the bones,
// never the meshes).
struct SeekerMeshes {
  std::shared_ptr<Mesh> body, head, armLeft, armRight, legLeft, legRight;
};

const SeekerMeshes& Seeker() {
  namespace h = humanoid;
  static const SeekerMeshes meshes = [] {
    SeekerMeshes m;
    Mesh body;
    prim::Append(body, prim::Capsule(0.30f, 0.86f, 10, 3), At({0, 0.36f, 0}), kSeekerShirt);
    prim::Append(body, prim::Cylinder(0.31f, 0.16f, 10), At({0, 0.06f, 0}), kSeekerTrousers);
    m.body = Shared(std::move(body), h::kBody);

    Mesh head;
    prim::Append(head, prim::Sphere(0.30f, 1), glm::mat4(1.0f), kSkin);
    prim::Append(head, prim::Sphere(0.31f, 1), At({0, 0.09f, -0.03f}, {1.0f, 0.70f, 0.98f}),
                 kSeekerTrousers);
    prim::Append(head, prim::Cylinder(0.315f, 0.08f, 12), At({0, 0.10f, 0}), kSeekerBand);
    // The cap: a crown over the band, a visor out front and a badge above it.
    prim::Append(head, prim::Cylinder(0.33f, 0.20f, 14), At({0, 0.24f, 0}), kSeekerCap);
    prim::Append(head, prim::Sphere(0.33f, 1), At({0, 0.33f, 0}, {1.0f, 0.42f, 1.0f}), kSeekerCap);
    prim::Append(head, prim::Box({0.46f, 0.04f, 0.24f}), At({0, 0.15f, 0.36f}), kSeekerCap);
    prim::Append(head, prim::Box({0.12f, 0.10f, 0.03f}), At({0, 0.27f, 0.33f}), kSeekerBadge);
    for (float x : {-0.11f, 0.11f})
      prim::Append(head, prim::Sphere(0.05f, 0), At({x, 0.0f, 0.27f}), kInk);
    m.head = Shared(std::move(head), h::kHead);

    Mesh arm;
    prim::Append(arm, prim::Capsule(0.10f, 0.56f, 8, 2), At({0, -0.24f, 0}), kSeekerShirt);
    prim::Append(arm, prim::Sphere(0.11f, 0), At({0, -0.54f, 0}), kSkin);
    m.armLeft = Shared(arm, h::kArmLeft);
    m.armRight = Shared(std::move(arm), h::kArmRight);

    Mesh leg;
    prim::Append(leg, prim::Capsule(0.12f, 0.78f, 8, 2), At({0, -0.38f, 0}), kSeekerTrousers);
    prim::Append(leg, prim::Box({0.22f, 0.14f, 0.32f}), At({0, -0.80f, 0.05f}), kInk);
    m.legLeft = Shared(leg, h::kLegLeft);
    m.legRight = Shared(std::move(leg), h::kLegRight);
    return m;
  }();
  return meshes;
}

// The seeker on the humanoid rig: arms and legs pivot at shoulders and hips so the poses
// swing them; a light headband marks the seekers. The root stands on the ground.
void BuildSeeker(GameObject& root) {
  namespace h = humanoid;
  const SeekerMeshes& m = Seeker();
  GameObject* torso = Bone(h::kBody, root.transform(), {0, 0.92f, 0}, m.body);
  auto* shadow = torso->GetComponent<MeshRenderer>();
  shadow->castsBlobShadow = true;
  shadow->shadowRadius = 0.55f;
  Bone(h::kHead, torso->transform(), {0, 0.98f, 0}, m.head);
  Bone(h::kArmLeft, torso->transform(), {0.40f, 0.66f, 0}, m.armLeft);
  Bone(h::kArmRight, torso->transform(), {-0.40f, 0.66f, 0}, m.armRight);
  Bone(h::kLegLeft, root.transform(), {0.15f, 0.92f, 0}, m.legLeft);
  Bone(h::kLegRight, root.transform(), {-0.15f, 0.92f, 0}, m.legRight);
  // After the bones, so the rig is complete when it binds.
  root.AddComponent<Animator>()->controller = h::Controller();
}

}  // namespace

Prefab CoinPrefab() {
  return {"Coin", [](GameObject& root) {
            root.layer = LayerMask::NameToLayer("Pickups");
            AddTrigger(root, {1.0f, 1.0f, 1.0f});
            GameObject* model = CreateGameObject("Model", root.transform());
            model->layer = root.layer;
            AddModel(*model, CoinMesh(), VertexPaint());
            model->GetComponent<MeshRenderer>()->castsBlobShadow = true;
            root.AddComponent<Coin>();
          }};
}

Prefab DiamondPrefab() {
  return {"Diamond", [](GameObject& root) {
            root.layer = LayerMask::NameToLayer("Pickups");
            // Own z up: the diamond spins and lifts along its z axis.
            root.transform()->localEulerAngles({-90.0f, 0.0f, 0.0f});
            AddTrigger(root, {0.9f, 0.9f, 1.0f});
            AddModel(root, GemMesh(), VertexPaint());
            GameObject* sparkle = CreateGameObject("Sparkle", root.transform());
            sparkle->layer = root.layer;
            auto glints = Paint("Sparkle", kSparkle, Material::kFirstBlendedQueue);
            glints->unlit = true;
            AddModel(*sparkle, SparkleMesh(), std::move(glints));
            root.AddComponent<Diamond>();
          }};
}

Prefab EnemyPrefab() {
  return {"Enemy", [](GameObject& root) {
            root.layer = LayerMask::NameToLayer("Enemies");
            BuildSeeker(root);
            auto* body = root.AddComponent<CapsuleCollider>();
            body->radius = 0.42f;
            body->height = 1.9f;
            body->center = {0.0f, 0.95f, 0.0f};
            auto* agent = root.AddComponent<NavMeshAgent>();
            agent->radius = 0.42f;
            agent->height = 1.9f;
            agent->speed(kEnemySpeed);
            agent->enabled(false);

            GameObject* viewObject = CreateGameObject("view", root.transform());
            viewObject->layer = root.layer;
            viewObject->transform()->localPosition({0.0f, kViewHeight, 0.0f});
            auto* filter = viewObject->AddComponent<MeshFilter>();
            auto* cone = viewObject->AddComponent<MeshRenderer>();
            cone->sharedMaterial = ConeMaterials().green;
            auto* view = viewObject->AddComponent<EnemyFieldOfView>();
            view->viewRadius = kViewRadius;
            view->viewAngle = kViewAngle;
            view->meshResolution = kMeshResolution;
            view->edgeResolveIterations = kEdgeResolveIterations;
            view->edgeDstThreshold = kEdgeDstThreshold;
            view->targetMask = LayerMask::GetMask({"Player"});
            view->obstacleMask = LayerMask::GetMask({"Walls"});
            view->viewMeshFilter = filter;
            view->meshRenderer = cone;
            view->redMat = ConeMaterials().red;
            view->greenMat = ConeMaterials().green;

            auto* enemy = root.AddComponent<Enemy>();
            enemy->playerAnimator = root.GetComponent<Animator>();
            enemy->agent = agent;
            enemy->view = view;
          }};
}

Prefab RewardBoxPrefab() {
  return {"Reward Box", [](GameObject& root) {
            root.layer = LayerMask::NameToLayer("Pickups");
            AddTrigger(root, {1.1f, 1.2f, 1.1f});
            AddModel(root, GiftMesh(), VertexPaint());
            root.GetComponent<MeshRenderer>()->castsBlobShadow = true;
            // Turning on its point, so it reads as something to run for.
            root.AddComponent<Rotate>();
            root.AddComponent<RewardBox>();
          }};
}

void AssignTemplates(SpawnManager& spawner) {
  spawner.coinPrefab = CoinPrefab();
  spawner.diamondPrefab = DiamondPrefab();
  spawner.enemyPrefab = EnemyPrefab();
  spawner.boxPrefab = RewardBoxPrefab();
}

void AddSpawnPoints(GameObject& levelRoot) {
  // The registry counts its points when it wakes: its fields must be filled first.
  ConstructionScope scope;
  auto* registry = levelRoot.AddComponent<SpawnPoints>();
  Transform* root = levelRoot.transform();
  registry->enemyPointsContainer = root->Find("enemyPointsContainer");
  registry->coinPointsContainer = root->Find("coinPointsContainer");
  registry->diamondPointsContainer = root->Find("diamondPointsContainer");
  if (!registry->enemyPointsContainer || !registry->coinPointsContainer ||
      !registry->diamondPointsContainer)
    Debug::Log("The level " + levelRoot.name + " lacks some of its spawn point containers");
}

Prefab WithSpawnPoints(Prefab level) {
  auto build = std::move(level.build);
  if (!build) return level;
  level.build = [build = std::move(build)](GameObject& root) {
    build(root);
    AddSpawnPoints(root);
  };
  return level;
}

}  // namespace tov::templates
