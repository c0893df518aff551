// Collider components seen through Physics queries: layer masks, triggers, following the
// transform (scale included), enable/disable/destroy, mesh colliders and reset.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/core/engine.h"
#include "platform/geometry/mesh_filter.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "support/test_world.h"

namespace tov {
namespace {

const glm::vec3 kDown(0, -1, 0);
const glm::vec3 kPlusX(1, 0, 0);

template <class T>
T* Make(const std::string& name, glm::vec3 position, int layer = 0) {
  GameObject* go = CreateGameObject(name);
  go->layer = layer;
  go->transform()->position(position);
  return go->AddComponent<T>();
}

BoxCollider* Box(const std::string& name, glm::vec3 position, glm::vec3 size, int layer = 0) {
  GameObject* go = CreateGameObject(name);
  go->layer = layer;
  go->transform()->position(position);
  ConstructionScope scope;  // size set before the collider enters the world
  auto* box = go->AddComponent<BoxCollider>();
  box->size = size;
  return box;
}

class Colliders : public ::testing::Test {
 protected:
  test::TestWorld tw;
  const int walls = LayerMask::NameToLayer("Walls");
  const int shapes = LayerMask::NameToLayer("Shapes");
  const int player = LayerMask::NameToLayer("Player");
};

TEST_F(Colliders, RaycastReportsClosestHitWithColliderAndTransform) {
  BoxCollider* near = Box("near", {5, 0, 0}, {1, 2, 2}, walls);
  Box("far", {9, 0, 0}, {1, 2, 2}, walls);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, kPlusX * 3.0f, &hit));  // direction need not be unit
  EXPECT_EQ(hit.collider, near);
  EXPECT_EQ(hit.transform, near->transform());
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  EXPECT_NEAR(hit.point.x, 4.5f, 1e-4f);
  EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, kPlusX, 4.4f));
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, kPlusX, 4.6f));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, -kPlusX));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, glm::vec3(0.0f)));
}

TEST_F(Colliders, MasksAndTriggerSettingsFilterBothQueries) {
  BoxCollider* wall = Box("wall", {5, 0, 0}, {1, 2, 2}, walls);
  auto* prop = Make<SphereCollider>("prop", {3, 0, 0}, shapes);
  auto* zone = Make<SphereCollider>("zone", {1.5f, 0, 0}, 0);
  zone->isTrigger = true;
  const std::uint32_t wallMask = LayerMask::GetMask({"Walls"});
  const std::uint32_t propMask = LayerMask::GetMask({"Shapes"});

  using List = std::vector<Collider*>;
  struct Case {
    const char* name;
    std::uint32_t mask;
    QueryTriggerInteraction triggers;
    bool globalHitsTriggers;
    Collider* rayHit;
    List overlap;  // a sphere that reaches all three, in creation order
  };
  const Case cases[] = {
      {"everything, triggers by default",
       LayerMask::Everything,
       QueryTriggerInteraction::UseGlobal,
       true,
       zone,
       {wall, prop, zone}},
      {"global switch off",
       LayerMask::Everything,
       QueryTriggerInteraction::UseGlobal,
       false,
       prop,
       {wall, prop}},
      {"asked to ignore",
       LayerMask::Everything,
       QueryTriggerInteraction::Ignore,
       true,
       prop,
       {wall, prop}},
      {"asked to collide overrides global",
       LayerMask::Everything,
       QueryTriggerInteraction::Collide,
       false,
       zone,
       {wall, prop, zone}},
      {"walls only", wallMask, QueryTriggerInteraction::UseGlobal, true, wall, {wall}},
      {"props and default",
       propMask | 1u,
       QueryTriggerInteraction::UseGlobal,
       true,
       zone,
       {prop, zone}},
      {"nothing", 0u, QueryTriggerInteraction::UseGlobal, true, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Physics::queriesHitTriggers = c.globalHitsTriggers;
    RaycastHit hit;
    const bool any =
        Physics::Raycast({0, 0, 0}, kPlusX, &hit, Physics::kInfinity, c.mask, c.triggers);
    EXPECT_EQ(any ? hit.collider : nullptr, c.rayHit);
    EXPECT_EQ(Physics::OverlapSphere({3, 0, 0}, 2.6f, c.mask, c.triggers), c.overlap);
  }
}

TEST_F(Colliders, OverlapSphereOrderIsCreationOrderWhereverTheyStand) {
  std::vector<Collider*> made;
  // Created far to near and across both trees: the order must not follow position.
  for (int i = 0; i < 6; ++i) made.push_back(Make<SphereCollider>("s", {5.0f - i, 0, 0}));
  made.push_back(Make<CharacterController>("character", {-2, 0, 0}));
  tw.Step();
  made[2]->transform()->position({2.5f, 0.5f, 0});  // moved later: leaves the static tree
  EXPECT_EQ(Physics::OverlapSphere({1, 0, 0}, 10.0f), made);
  std::vector<Collider*> buffer{made[0]};
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({1, 0, 0}, 10.0f, buffer), 7);
  EXPECT_EQ(buffer, made);
}

TEST_F(Colliders, FollowTheirTransformIncludingParentRotationAndScale) {
  GameObject* parent = CreateGameObject("parent");
  GameObject* child = CreateGameObject("child", parent->transform());
  child->transform()->localPosition({0, 0, 2});
  auto* box = child->AddComponent<BoxCollider>();
  box->center = {0, 0, 1};  // world z 3 before moves

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 10, 3}, kDown, &hit));
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);

  // Yaw 90: local +z becomes world +x; scale 4 doubles distances from the parent.
  parent->transform()->position({1, 0, 0});
  parent->transform()->eulerAngles({0, 90, 0});
  parent->transform()->localScale({2, 4, 2});
  // The centre is at parent + 2 * (0,0,3) rotated: x = 1 + 6 = 7; half height 2.
  EXPECT_FALSE(Physics::Raycast({1, 10, 3}, kDown));
  ASSERT_TRUE(Physics::Raycast({7, 10, 0}, kDown, &hit));
  EXPECT_NEAR(hit.distance, 8.0f, 1e-4f);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, kPlusX, &hit));
  EXPECT_NEAR(hit.distance, 6.0f, 1e-4f);  // half width 1 along world x

  // Fields changed in place apply from the next query of a later frame.
  box->size = {1, 1, 3};
  tw.Step();
  ASSERT_TRUE(Physics::Raycast({7, 10, 0}, kDown, &hit));
  EXPECT_NEAR(hit.distance, 8.0f, 1e-4f);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, kPlusX, &hit));
  EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);  // the size's z, rotated onto x, scaled 2
}

// A box that counts how often the physics looks at it.
class WatchedBox : public BoxCollider {
 public:
  bool ShapeChanged() const override {
    ++looks;
    return BoxCollider::ShapeChanged();
  }
  mutable int looks = 0;
};

TEST_F(Colliders, AQueryAfterAMoveRevisitsOnlyWhatMoved) {
  auto* still = Make<WatchedBox>("still", {0, 0, -5});
  GameObject* parent = CreateGameObject("parent");
  GameObject* child = CreateGameObject("child", parent->transform());
  child->transform()->localPosition({0, 0, 2});
  auto* carried = child->AddComponent<WatchedBox>();
  tw.Step();
  ASSERT_TRUE(Physics::Raycast({0, 10, 2}, kDown));  // the frame's first query looks at all
  still->looks = 0;

  for (int move = 1; move <= 3; ++move) {
    SCOPED_TRACE(move);
    const float x = 3.0f * static_cast<float>(move);
    carried->looks = 0;
    parent->transform()->position({x, 0, 0});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({x, 10, 2}, kDown, &hit));
    EXPECT_EQ(hit.collider, carried);
    EXPECT_FALSE(Physics::Raycast({x - 3.0f, 10, 2}, kDown));
    const BodyDesc* desc = Physics::world().Desc(carried->bodyId());
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->position, glm::vec3(x, 0, 2));
    EXPECT_GT(carried->looks, 0);
  }
  // The still box was never looked at again and stands where it was.
  EXPECT_EQ(still->looks, 0);
  const BodyDesc* desc = Physics::world().Desc(still->bodyId());
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->position, glm::vec3(0, 0, -5));
  ASSERT_TRUE(Physics::Raycast({0, 10, -5}, kDown));

  // A later frame looks at everything again.
  tw.Step();
  ASSERT_TRUE(Physics::Raycast({0, 10, -5}, kDown));
  EXPECT_GT(still->looks, 0);
}

// A box that moved once no longer stands in the level's tree, yet it is no moving body:
// once the frame's first query has looked at everything, a query after another box
// moved looks again only at what moved and at the moving bodies.
TEST_F(Colliders, AQueryAfterAMoveLooksAtMovingBodiesButNotAtBoxesThatMovedBefore) {
  auto* movedBefore = Make<WatchedBox>("movedBefore", {0, 0, -5});
  auto* body = Make<WatchedBox>("body", {0, 0, 5});
  body->gameObject()->AddComponent<Rigidbody>();
  auto* mover = Make<WatchedBox>("mover", {0, 0, 0});
  tw.Step();
  movedBefore->transform()->position({1, 0, -5});
  ASSERT_TRUE(Physics::Raycast({1, 10, -5}, kDown));
  tw.Step();
  ASSERT_TRUE(Physics::Raycast({1, 10, -5}, kDown));  // the frame's first query looks at all

  for (int move = 1; move <= 3; ++move) {
    SCOPED_TRACE(move);
    movedBefore->looks = body->looks = mover->looks = 0;
    const float x = 3.0f * static_cast<float>(move);
    mover->transform()->position({x, 0, 0});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({x, 10, 0}, kDown, &hit));
    EXPECT_EQ(hit.collider, mover);
    EXPECT_GT(mover->looks, 0);
    EXPECT_GT(body->looks, 0);
    EXPECT_EQ(movedBefore->looks, 0);
  }
  ASSERT_TRUE(Physics::Raycast({1, 10, -5}, kDown));
}

TEST_F(Colliders, SphereAndCapsuleUseLossyScale) {
  auto* sphere = Make<SphereCollider>("sphere", {0, 0, 0});
  sphere->transform()->localScale({1, 3, 2});  // radius 0.5 * 3
  auto* capsule = Make<CapsuleCollider>("capsule", {10, 0, 0});
  capsule->direction = 0;  // along x: height 2 * 2, radius 0.5 * max(1, 3)
  capsule->transform()->localScale({2, 1, 3});
  tw.Step();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, kDown, &hit));
  EXPECT_NEAR(hit.distance, 8.5f, 1e-4f);
  ASSERT_TRUE(Physics::Raycast({5, 0, 0}, kPlusX, &hit));
  EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);  // capsule end at x = 8
  ASSERT_TRUE(Physics::Raycast({10, 10, 0}, kDown, &hit));
  EXPECT_NEAR(hit.distance, 8.5f, 1e-4f);
}

TEST_F(Colliders, LeaveTheWorldWhenDisabledDeactivatedOrDestroyed) {
  BoxCollider* box = Box("box", {5, 0, 0}, {1, 1, 1});
  auto probe = [] { return Physics::Raycast({0, 0, 0}, kPlusX); };
  ASSERT_TRUE(probe());
  box->enabled(false);
  EXPECT_FALSE(probe());
  box->enabled(true);
  EXPECT_TRUE(probe());
  box->gameObject()->SetActive(false);
  EXPECT_FALSE(probe());
  box->gameObject()->SetActive(true);
  EXPECT_TRUE(probe());
  Destroy(box->gameObject());
  EXPECT_TRUE(probe());  // removal happens at the end of the frame
  tw.Step();
  EXPECT_FALSE(probe());
  EXPECT_TRUE(Physics::OverlapSphere({5, 0, 0}, 1.0f).empty());
}

TEST_F(Colliders, LayerChangeOfAMovingBodyAppliesToTheNextQuery) {
  auto* body = Make<CharacterController>("player", {3, 0, 0}, player);
  const std::uint32_t playerMask = LayerMask::GetMask({"Player"});
  tw.Step();
  EXPECT_EQ(Physics::OverlapSphere({3, 1, 0}, 1.0f, playerMask).size(), 1u);
  body->gameObject()->layer = LayerMask::NameToLayer("IgnoreRaycast");
  EXPECT_TRUE(Physics::OverlapSphere({3, 1, 0}, 1.0f, playerMask).empty());
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, kPlusX, 10.0f, playerMask));
  body->gameObject()->layer = player;
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, kPlusX, 10.0f, playerMask));
}

// Settings of a moving body changed while nothing moves (as the game does between two
// enemies' cones, each cast in its own batch) reach the next batch's first query.
TEST_F(Colliders, SettingsOfAMovingBodyChangedWhileNothingMovesReachTheNextBatch) {
  auto* box = Box("mover", {3, 0, 0}, {1, 1, 1}, walls);
  box->gameObject()->AddComponent<Rigidbody>();
  tw.Step();
  box->transform()->position({3, 0, 0.1f});
  const std::uint32_t wallMask = LayerMask::GetMask({"Walls"});
  auto firstOfBatch = [&] {
    const Physics::QueryBatch batch;
    RaycastHit hit;
    const bool found =
        Physics::Raycast({0, 0, 0}, kPlusX, &hit, 10.0f, wallMask, QueryTriggerInteraction::Ignore);
    return found ? hit.distance : -1.0f;
  };
  EXPECT_NEAR(firstOfBatch(), 2.5f, 1e-5f);
  box->gameObject()->layer = shapes;
  EXPECT_EQ(firstOfBatch(), -1.0f);
  box->gameObject()->layer = walls;
  EXPECT_NEAR(firstOfBatch(), 2.5f, 1e-5f);
  box->isTrigger = true;
  EXPECT_EQ(firstOfBatch(), -1.0f);
  box->isTrigger = false;
  EXPECT_NEAR(firstOfBatch(), 2.5f, 1e-5f);
  box->size = {3, 1, 1};
  EXPECT_NEAR(firstOfBatch(), 1.5f, 1e-5f);
}

TEST_F(Colliders, CopiesEnterTheWorldOnTheirOwn) {
  BoxCollider* box = Box("box", {5, 0, 0}, {1, 1, 1});
  GameObject* copy = Instantiate(box->gameObject());
  copy->transform()->position({5, 0, 3});
  auto* copied = copy->GetComponent<BoxCollider>();
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied->bodyId(), box->bodyId());
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 3}, kPlusX, &hit));
  EXPECT_EQ(hit.collider, copied);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, kPlusX, &hit));
  EXPECT_EQ(hit.collider, box);
}

TEST_F(Colliders, MeshColliderTakesTheMeshFilterMeshAndFollowsItsChanges) {
  auto mesh = std::make_shared<Mesh>();
  // A 2x2 floor quad at y = 0.
  const std::vector<glm::vec3> quad{{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
  const std::vector<int> tris{0, 2, 1, 0, 3, 2};
  mesh->SetVertices(quad);
  mesh->SetTriangles(tris);
  GameObject* go = CreateGameObject("floor");
  go->transform()->position({0, 1, 0});
  MeshCollider* collider = nullptr;
  {
    ConstructionScope scope;
    go->AddComponent<MeshFilter>()->mesh = mesh;
    collider = go->AddComponent<MeshCollider>();
  }
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0.5f, 5, 0.5f}, kDown, &hit));
  EXPECT_EQ(hit.collider, collider);
  EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
  EXPECT_FALSE(Physics::Raycast({1.5f, 5, 0.5f}, kDown));

  std::vector<glm::vec3> raised = quad;
  for (auto& v : raised) v.y = 2.0f;
  mesh->SetVertices(raised);
  tw.Step();
  ASSERT_TRUE(Physics::Raycast({0.5f, 5, 0.5f}, kDown, &hit));
  EXPECT_NEAR(hit.distance, 2.0f, 1e-4f);

  // Explicit triangles serve when the object has no mesh.
  GameObject* bare = CreateGameObject("bare");
  auto* explicitMesh = bare->AddComponent<MeshCollider>();
  EXPECT_FALSE(Physics::Raycast({10, 5, 0}, kDown));
  explicitMesh->SetTriangles({{9, 0, -1}, {11, 0, -1}, {10, 0, 1}}, {0, 1, 2});
  tw.Step();
  ASSERT_TRUE(Physics::Raycast({10, 5, 0}, kDown, &hit));
  EXPECT_EQ(hit.collider, explicitMesh);
}

TEST_F(Colliders, ResetClearsCollidersLayerMatrixAndSettings) {
  Box("box", {5, 0, 0}, {1, 1, 1});
  Physics::IgnoreLayerCollision(walls, player);
  Physics::queriesHitTriggers = false;
  ASSERT_TRUE(Physics::GetIgnoreLayerCollision(player, walls));
  World::Reset();
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, kPlusX));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(walls, player));
  EXPECT_TRUE(Physics::queriesHitTriggers);
  // The world is usable again after the reset.
  BoxCollider* again = Box("again", {5, 0, 0}, {1, 1, 1});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, kPlusX, &hit));
  EXPECT_EQ(hit.collider, again);
}

// Run on its own (as ctest runs each test), this is the first use of physics in the process.
TEST(PhysicsReset, TheFirstFrameAfterAResetSeesCollidersAsTheyAreNow) {
  test::TestWorld tw;
  tw.Step(1);
  EXPECT_FALSE(Physics::Raycast({0, 0, 2.5f}, kPlusX));  // a query with no collider yet
  World::Reset();                                        // frame 1 comes again
  GameObject* go = CreateGameObject("wall");
  go->transform()->position({5, 0, 0});
  go->AddComponent<BoxCollider>()->size = {1, 1, 6};  // grown after it entered the world
  tw.Step(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 2.5f}, kPlusX, &hit));
  EXPECT_EQ(hit.collider->gameObject(), go);
}

}  // namespace
}  // namespace tov
