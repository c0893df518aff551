#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "support/test_world.h"

using namespace tov;

namespace {

struct Linked : Behaviour {
  Ref<GameObject> inside;
  Ref<Transform> insideTransform;
  Ref<Linked> sibling;
  Ref<GameObject> outside;
  std::vector<Ref<GameObject>> list;
  int number = 0;
  int awakeNumber = -1;
  void Awake() override { awakeNumber = number; }
};

struct InstantiateTest : ::testing::Test {
  test::TestWorld world;
};

TEST_F(InstantiateTest, CloneRemapsReferencesInsideAndKeepsOutside) {
  GameObject* outsider = CreateGameObject("outsider");
  GameObject* root = CreateGameObject("Enemy");
  GameObject* eye = CreateGameObject("Eye", root->transform());
  eye->layer = 9;
  eye->tag = "Player";
  eye->transform()->localPosition({1, 2, 3});
  auto* a = root->AddComponent<Linked>();
  auto* b = eye->AddComponent<Linked>();
  a->inside = eye;
  a->insideTransform = eye->transform();
  a->sibling = b;
  a->outside = outsider;
  a->list = {eye, outsider};
  a->number = 5;

  GameObject* copy = Instantiate(root);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name, "Enemy(Clone)");
  auto* ca = copy->GetComponent<Linked>();
  ASSERT_NE(ca, nullptr);
  GameObject* copyEye = copy->transform()->GetChild(0)->gameObject();
  EXPECT_EQ(copyEye->name, "Eye");
  EXPECT_EQ(copyEye->layer, 9);
  EXPECT_EQ(copyEye->tag, "Player");
  EXPECT_EQ(copyEye->transform()->localPosition(), glm::vec3(1, 2, 3));
  EXPECT_EQ(ca->inside.get(), copyEye);
  EXPECT_EQ(ca->insideTransform.get(), copyEye->transform());
  EXPECT_EQ(ca->sibling.get(), copyEye->GetComponent<Linked>());
  EXPECT_EQ(ca->outside.get(), outsider);
  ASSERT_EQ(ca->list.size(), 2u);
  EXPECT_EQ(ca->list[0].get(), copyEye);
  EXPECT_EQ(ca->list[1].get(), outsider);
  EXPECT_EQ(ca->number, 5);
  EXPECT_EQ(ca->awakeNumber, 5);  // fields are copied before Awake
  // The original is untouched.
  EXPECT_EQ(a->inside.get(), eye);
  EXPECT_EQ(a->sibling.get(), b);
}

TEST_F(InstantiateTest, PrefabBuildsUnderParentAtPosition) {
  Prefab coin{"Coin", [](GameObject& root) {
                auto* l = root.AddComponent<Linked>();
                l->number = 3;
                CreateGameObject("Model", root.transform());
              }};
  GameObject* holder = CreateGameObject("Holder");
  holder->transform()->position({10, 0, 0});
  GameObject* c = Instantiate(coin, glm::vec3(12, 1, 0), glm::quat(1, 0, 0, 0), holder->transform());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->transform()->parent(), holder->transform());
  EXPECT_NEAR(c->transform()->position().x, 12.0f, 1e-5f);
  EXPECT_NEAR(c->transform()->localPosition().x, 2.0f, 1e-5f);
  EXPECT_EQ(c->GetComponent<Linked>()->awakeNumber, 3);
  EXPECT_EQ(c->transform()->childCount(), 1);
}

TEST_F(InstantiateTest, CloneOfInactiveTemplateStaysInactiveAndSleeps) {
  GameObject* tmpl = CreateGameObject("Template");
  tmpl->SetActive(false);
  auto* l = tmpl->AddComponent<Linked>();
  l->number = 8;
  GameObject* copy = Instantiate(tmpl);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_EQ(copy->GetComponent<Linked>()->awakeNumber, -1);
  copy->SetActive(true);
  EXPECT_EQ(copy->GetComponent<Linked>()->awakeNumber, 8);
}

}  // namespace
