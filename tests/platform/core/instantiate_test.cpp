/*
 * Checks what Instantiate carries over from its source, be it an object tree in the world or a
 * Prefab with a builder function. Linked is the probe: its Ref fields show where references lead
 * after the copy, and awakeNumber shows which field values were in place when Awake ran. The tests
 * build a source, instantiate it and inspect the copy's names, transforms, parent and components.
 * GoogleTest constructs a new fixture, and with it a new TestWorld, for each test.
 */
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
  // Stays -1 until Awake runs. The tests give number no negative value, so -1 cannot be mistaken
  // for a copied one.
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
  // One list mixes a target inside the tree with one outside it, so elements have to be remapped
  // one by one rather than the list as a whole.
  a->list = {eye, outsider};
  // Set after a has already woken with number 0, so the 5 expected in the copy's awakeNumber must
  // come from the copy's own Awake and not from copying that field.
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
                // Assigned after AddComponent, yet Awake is expected to see 3, so waking has to
                // wait until the builder has returned.
                l->number = 3;
                CreateGameObject("Model", root.transform());
              }};
  GameObject* holder = CreateGameObject("Holder");
  holder->transform()->position({10, 0, 0});
  // glm::quat takes w first, so (1, 0, 0, 0) is the identity rotation. The position is in world
  // space even though a parent is given.
  GameObject* c =
      Instantiate(coin, glm::vec3(12, 1, 0), glm::quat(1, 0, 0, 0), holder->transform());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->transform()->parent(), holder->transform());
  EXPECT_NEAR(c->transform()->position().x, 12.0f, 1e-5f);
  // The holder is neither turned nor scaled, so the local x is simply 12 - 10 = 2.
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
  // Still the initial value: Awake has run neither on the template, which was inactive before it
  // got the component, nor on the copy.
  EXPECT_EQ(copy->GetComponent<Linked>()->awakeNumber, -1);
  copy->SetActive(true);
  // No frame is stepped in between, so Awake has to run inside SetActive itself.
  EXPECT_EQ(copy->GetComponent<Linked>()->awakeNumber, 8);
}

}  // namespace

namespace {

// Instantiate with a position and a rotation places the copy there in world space, turned
// as asked, under a turned parent too; both the clone and the prefab overload.
TEST_F(InstantiateTest, PositionAndRotationOverloadsKeepTheRotation) {
  GameObject* original = CreateGameObject("Crate");
  // The source has a tilt of its own, which the requested rotation must replace and not add to.
  original->transform()->rotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0)));
  CreateGameObject("Lid", original->transform())->transform()->localPosition({0, 1, 0});
  Prefab prefab{"Crate", [](GameObject& root) {
                  CreateGameObject("Lid", root.transform())->transform()->localPosition({0, 1, 0});
                }};
  GameObject* turned = CreateGameObject("Turned");
  // With this parent, storing the wanted rotation as the local one would leave the copy 45 degrees
  // off in world space.
  turned->transform()->rotation(glm::angleAxis(glm::radians(-45.0f), glm::vec3(0, 0, 1)));
  turned->transform()->position({3, 0, 0});

  const glm::quat want = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  const glm::vec3 at(1, 2, 3);
  for (Transform* parent : {static_cast<Transform*>(nullptr), turned->transform()}) {
    GameObject* copies[] = {Instantiate(original, at, want, parent),
                            Instantiate(prefab, at, want, parent)};
    for (GameObject* copy : copies) {
      ASSERT_NE(copy, nullptr);
      const glm::quat got = copy->transform()->rotation();
      // A quaternion and its negation are the same rotation, so the dot product may be 1 or -1 for
      // a match.
      EXPECT_NEAR(std::abs(glm::dot(got, want)), 1.0f, 1e-5f) << copy->name;
      EXPECT_NEAR(glm::distance(copy->transform()->position(), at), 0.0f, 1e-4f);
      // The child turns with it: yaw 90 takes local +y to world +y, offset (0, 1, 0).
      Transform* lid = copy->transform()->GetChild(0);
      EXPECT_NEAR(glm::distance(lid->position(), at + glm::vec3(0, 1, 0)), 0.0f, 1e-4f);
      EXPECT_EQ(copy->transform()->parent(), parent);
    }
  }
}

}  // namespace
