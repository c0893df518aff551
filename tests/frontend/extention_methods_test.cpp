#include "frontend/extention_methods.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "support/test_world.h"

namespace tov {
namespace {

// The helpers work on the world position: under a moved, turned and scaled parent the two
// kept coordinates must stay where they are in the world, not in the parent's space.
TEST(ExtentionMethods, SetOneWorldCoordinateAndKeepTheOtherTwo) {
  struct Case {
    const char* name;
    std::function<void(Transform*, float)> set;
    int axis;
  };
  const Case cases[] = {{"SetX", ExtentionMethods::SetX, 0},
                        {"SetY", ExtentionMethods::SetY, 1},
                        {"SetZ", ExtentionMethods::SetZ, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestWorld world;
    GameObject* parent = CreateGameObject("Parent");
    parent->transform()->position({4.0f, -2.0f, 7.0f});
    parent->transform()->eulerAngles({0.0f, 90.0f, 30.0f});
    parent->transform()->localScale(glm::vec3(2.0f));
    GameObject* child = CreateGameObject("Child", parent->transform());
    child->transform()->localPosition({1.0f, 2.0f, 3.0f});
    const glm::vec3 before = child->transform()->position();

    c.set(child->transform(), -5.5f);
    glm::vec3 expected = before;
    expected[c.axis] = -5.5f;
    const glm::vec3 after = child->transform()->position();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(after[i], expected[i], 1e-4f) << "axis " << i;
  }
}

TEST(ExtentionMethods, SelectObjectInHirarchyLogsTheName) {
  test::TestWorld world;
  Debug::ClearBuffer();
  ExtentionMethods::SelectObjectInHirarchy(CreateGameObject("instructionsPanel"));
  EXPECT_EQ(Debug::Lines(0), std::vector<std::string>{"instructionsPanel"});
}

}  // namespace
}  // namespace tov
