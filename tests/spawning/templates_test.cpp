#include "content/templates/templates.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tov
