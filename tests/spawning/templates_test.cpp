#include "content/templates/templates.h"

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/render/components.h"
#include "spawning/spawn_manager.h"
#include "support/test_world.h"

namespace tov {
namespace {

bool Drawn(const GameObject* go) {
  const auto* filter = go->GetComponent<MeshFilter>();
  const auto* renderer = go->GetComponent<MeshRenderer>();
  return filter && filter->mesh && filter->mesh->Validate().empty() && renderer &&
         renderer->drawnMaterial();
}

// The layouts the pickups, the reward box and the enemies rely on when they arrive.
TEST(Templates, SpawnedObjectsHaveTheLayoutsTheirBehaviourNeeds) {
  struct Case {
    const char* name;
    const char* layer;
    std::function<void(GameObject&)> check;
  };
  const Case cases[] = {
      {"Coin : 0", "Pickups",
       [](GameObject& go) {
         auto* trigger = go.GetComponent<BoxCollider>();
         ASSERT_TRUE(trigger);
         EXPECT_TRUE(trigger->isTrigger);
         ASSERT_GE(go.transform()->childCount(), 1);
         EXPECT_TRUE(Drawn(go.transform()->GetChild(0)->gameObject()));  // the model
       }},
      {"Diamond : 0", "Pickups",
       [](GameObject& go) {
         auto* trigger = go.GetComponent<BoxCollider>();
         ASSERT_TRUE(trigger);
         EXPECT_TRUE(trigger->isTrigger);
         EXPECT_TRUE(Drawn(&go));
         ASSERT_GE(go.transform()->childCount(), 1);
         EXPECT_TRUE(Drawn(go.transform()->GetChild(0)->gameObject()));  // the effect
         // It spins and lifts along its own z axis, which must point up.
         const glm::vec3 up = go.transform()->rotation() * glm::vec3(0, 0, 1);
         EXPECT_NEAR(up.y, 1.0f, 1e-5f);
       }},
      {"Enemy : 0", "Enemies",
       [](GameObject& go) {
         auto* body = go.GetComponent<CapsuleCollider>();
         ASSERT_TRUE(body);
         EXPECT_FALSE(body->isTrigger);
         auto* animator = go.GetComponent<Animator>();
         ASSERT_TRUE(animator);
         EXPECT_TRUE(animator->controller);
         for (const char* bone : {humanoid::kHead, humanoid::kBody, humanoid::kArmLeft,
                                  humanoid::kArmRight, humanoid::kLegLeft, humanoid::kLegRight}) {
           Transform* t = nullptr;
           for (GameObject* g : World::Get().HierarchyOrder())
             if (g->name == bone && g->transform()->IsChildOf(go.transform())) t = g->transform();
           EXPECT_TRUE(t) << bone;
         }
         auto* agent = go.GetComponent<NavMeshAgent>();
         ASSERT_TRUE(agent);
         EXPECT_TRUE(agent->enabled());  // the enemy switched it on when it started
         EXPECT_EQ(agent->speed(), 4.0f);
       }},
      {"Reward Box", "Pickups",
       [](GameObject& go) {
         auto* trigger = go.GetComponent<BoxCollider>();
         ASSERT_TRUE(trigger);
         EXPECT_TRUE(trigger->isTrigger);
         EXPECT_TRUE(Drawn(&go));
       }},
  };

  test::TestWorld world;
  auto* spawner = CreateGameObject("SpawnManager")->AddComponent<SpawnManager>();
  templates::AssignTemplates(*spawner);
  spawner->UpdateCounterValues(1, 1, 1, true);
  world.Step(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* go = FindAnyObject(c.name);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->layer, LayerMask::NameToLayer(c.layer));
    c.check(*go);
  }
}

// Coins are many and small on screen, so their model is cut coarse; it must still fill the
// disc the trigger, the blob shadow and the culling were sized for.
TEST(Templates, TheCoinModelIsACoarseFullDisc) {
  test::TestWorld world;
  GameObject* coin = Instantiate(templates::CoinPrefab());
  ASSERT_GE(coin->transform()->childCount(), 1);
  const auto* filter = coin->transform()->GetChild(0)->gameObject()->GetComponent<MeshFilter>();
  ASSERT_TRUE(filter && filter->mesh);
  const Mesh& mesh = *filter->mesh;
  EXPECT_LE(mesh.Triangles().size() / 3, 120u);

  // A rim 0.9 across in its own xy plane, the ridge across the face 0.16 deep, centred.
  const Bounds b = mesh.GetBounds();
  const glm::vec3 size = b.Size(), centre = b.Center();
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    EXPECT_NEAR(size[axis], glm::vec3(0.9f, 0.9f, 0.16f)[axis], 1e-4f);
    EXPECT_NEAR(centre[axis], 0.0f, 1e-4f);
  }
  // Every corner lies on the rim's or the face's circle, or inside them (caps, the ridge).
  for (const glm::vec3& v : mesh.Vertices()) {
    const float r = glm::length(glm::vec2(v));
    EXPECT_LE(r, 0.45f + 1e-4f) << v.x << "," << v.y << "," << v.z;
    if (std::abs(v.z) > 0.05f + 1e-4f) {
      EXPECT_LE(r, 0.34f + 1e-4f) << v.x << "," << v.y;
    }
  }
}

}  // namespace
}  // namespace tov
