/*
 * Pins down the conventions of transforms: which way yaw turns, the order of Euler angles, how
 * points and poses pass through a parent, and how children are ordered. Expected rotations are
 * built separately with glm or written out as plain vectors, then compared within a small
 * tolerance. The yaw shortcut is instead compared exactly with the full Euler conversion. That
 * test needs no world, as it calls only free functions on quaternions, while the others create
 * their objects inside the fixture's world.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/epsilon.hpp>

#include "platform/core/engine.h"
#include "support/test_world.h"

using namespace tov;

namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

struct TransformTest : ::testing::Test {
  test::TestWorld world;
};

TEST_F(TransformTest, YawConvention) {
  struct Case {
    float yaw;
    glm::vec3 forward;
  };
  // Positive yaw turns +z towards +x, so forward is (sin yaw, 0, cos yaw): 90 degrees gives (1, 0,
  // 0).
  const Case cases[] = {{0, {0, 0, 1}}, {90, {1, 0, 0}}, {180, {0, 0, -1}}, {270, {-1, 0, 0}}};
  Transform* t = CreateGameObject("t")->transform();
  for (const Case& c : cases) {
    t->eulerAngles({0, c.yaw, 0});
    ExpectNear(t->forward(), c.forward);
  }
}

TEST_F(TransformTest, EulerOrderIsZThenXThenY) {
  Transform* t = CreateGameObject("t")->transform();
  // The angles read back are compared without wrapping, so these stay in the form the getter
  // returns: x short of 90, where y and z can still be told apart, and nothing negative.
  const glm::vec3 angles[] = {{30, 45, 60}, {10, 200, 350}, {80, 10, 20}, {0, 0, 90}};
  for (const glm::vec3& e : angles) {
    t->eulerAngles(e);
    // The rightmost factor acts on a vector first, so this product applies z, then x, then y.
    glm::quat expected = glm::angleAxis(glm::radians(e.y), glm::vec3(0, 1, 0)) *
                         glm::angleAxis(glm::radians(e.x), glm::vec3(1, 0, 0)) *
                         glm::angleAxis(glm::radians(e.z), glm::vec3(0, 0, 1));
    // Turned vectors are compared rather than quaternions, because q and -q are the same rotation
    // with different components.
    ExpectNear(t->rotation() * glm::vec3(1, 2, 3), expected * glm::vec3(1, 2, 3));
    ExpectNear(t->eulerAngles(), e, 1e-2f);
  }
}

// The yaw alone is the y of the whole Euler conversion, bit for bit: for turned and tilted
// rotations, at and near gimbal lock (where z folds into y), for quaternions not of unit
// length and for the negated quaternion of the same rotation.
TEST(QuatToYaw, IsTheYOfQuatToEuler) {
  const glm::vec3 angles[] = {{0, 0, 0},      {0, 37.5f, 0},   {0, 359.99f, 0},  {0, 180, 0},
                              {30, 45, 60},   {10, 200, 350},  {-80, 10, 20},    {90, 30, 40},
                              {-90, 120, 10}, {89.99f, 70, 5}, {89.9f, 250, 80}, {0, -45, 180},
                              {179, 10, 0},   {45, 300, -30}};
  int away = 0;
  for (const glm::vec3& e : angles) {
    const glm::quat q = EulerToQuat(e);
    for (const glm::quat& variant : {q, -q, q * 3.0f, q * 0.25f}) {
      SCOPED_TRACE(testing::Message() << e.x << " " << e.y << " " << e.z);
      const float yaw = QuatToYaw(variant);
      EXPECT_EQ(yaw, QuatToEuler(variant).y);
      EXPECT_GE(yaw, 0.0f);
      EXPECT_LT(yaw, 360.0f);
    }
    // Where x is well away from +-90 and from a flip over the top, the yaw put in comes out.
    if (std::abs(e.x) < 80.0f && std::abs(e.z) < 90.0f) {
      ++away;
      // The remainder takes the difference the short way round: a yaw of 0 that came back as
      // 359.9999 would be off by 0.0001, not by 360.
      EXPECT_NEAR(std::remainder(QuatToYaw(q) - e.y, 360.0f), 0.0f, 1e-3f) << e.y;
    }
  }
  // Six of the angles above pass the filter, so a change to the list or the filter that leaves
  // fewer fails here instead of quietly checking less.
  EXPECT_GT(away, 5);
}

TEST_F(TransformTest, PointsRoundTripUnderRotationAndNonUniformScale) {
  GameObject* parent = CreateGameObject("p");
  GameObject* child = CreateGameObject("c", parent->transform());
  parent->transform()->position({3, -1, 2});
  parent->transform()->eulerAngles({20, 70, 10});
  // Uneven scale above a turned child shears it, which no single position, rotation and scale can
  // express. The round trip holds only if the inverse undoes the whole chain of transforms.
  parent->transform()->localScale({2, 0.5f, 3});
  child->transform()->localPosition({1, 1, -2});
  child->transform()->localEulerAngles({0, 45, 0});
  child->transform()->localScale({1, 4, 0.25f});
  const glm::vec3 points[] = {{0, 0, 0}, {1, 2, 3}, {-5, 0.5f, 7}};
  for (const glm::vec3& p : points) {
    glm::vec3 w = child->transform()->TransformPoint(p);
    ExpectNear(child->transform()->InverseTransformPoint(w), p);
  }
  // A child's world position follows the parent's matrix.
  ExpectNear(child->transform()->position(), parent->transform()->TransformPoint({1, 1, -2}));
  // Moving the parent marks the child as changed.
  child->transform()->hasChanged = false;
  parent->transform()->position({0, 0, 0});
  EXPECT_TRUE(child->transform()->hasChanged);
}

TEST_F(TransformTest, SetParentKeepsWorldPoseWhenAsked) {
  GameObject* parent = CreateGameObject("p");
  parent->transform()->position({5, 0, 0});
  parent->transform()->eulerAngles({0, 90, 0});
  GameObject* a = CreateGameObject("a");
  a->transform()->position({1, 2, 3});
  // Keeping the world pose means new local values: the offset (-4, 2, 3) from the parent, turned
  // back by 90 degrees, gives a local position of (-3, 2, -4).
  a->transform()->SetParent(parent->transform(), true);
  ExpectNear(a->transform()->position(), {1, 2, 3});
  GameObject* b = CreateGameObject("b");
  b->transform()->position({1, 2, 3});
  // Here the local values stay and the world pose moves: (1, 2, 3) under the parent's quarter turn
  // and shift ends up at (8, 2, -1).
  b->transform()->SetParent(parent->transform(), false);
  ExpectNear(b->transform()->localPosition(), {1, 2, 3});
  ExpectNear(b->transform()->position(), parent->transform()->TransformPoint({1, 2, 3}));
}

TEST_F(TransformTest, SiblingIndexOperations) {
  Transform* p = CreateGameObject("p")->transform();
  Transform* a = CreateGameObject("a", p)->transform();
  Transform* b = CreateGameObject("b", p)->transform();
  Transform* c = CreateGameObject("c", p)->transform();
  EXPECT_EQ(b->GetSiblingIndex(), 1);
  // The order goes from a b c to b c a here, then to c b a once c is put at index 0, and to b a c
  // after the clamped move.
  a->SetAsLastSibling();
  EXPECT_EQ(p->GetChild(0), b);
  EXPECT_EQ(p->GetChild(2), a);
  c->SetSiblingIndex(0);
  EXPECT_EQ(p->GetChild(0), c);
  EXPECT_EQ(p->GetChild(1), b);
  EXPECT_EQ(a->GetSiblingIndex(), 2);
  c->SetSiblingIndex(99);  // clamped to the end
  EXPECT_EQ(c->GetSiblingIndex(), 2);
  EXPECT_EQ(p->GetChild(5), nullptr);
  EXPECT_EQ(p->Find("b"), b);
}

TEST_F(TransformTest, LookAtFacesTheTarget) {
  Transform* t = CreateGameObject("t")->transform();
  t->position({1, 0, 1});
  t->LookAt({4, 0, 5});
  // The offset to the target is (3, 0, 4), of length 5, so forward is (0.6, 0, 0.8). The target is
  // level with the object, so up stays +y.
  ExpectNear(t->forward(), glm::normalize(glm::vec3(3, 0, 4)));
  ExpectNear(t->up(), {0, 1, 0});
}

}  // namespace
