/*
 * Checks that the view maths agree on one convention: an unrotated camera looks along +z with +x
 * to its right, screen y grows downwards, and depth is measured along the view direction. The
 * cases build a camera from a position and rotation, or from an eye and a target, project known
 * world points with WorldToScreen and compare the result with values worked out by hand.
 * LookRotation is checked on its own, by rotating the axes.
 */
#include "platform/render/view_math.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

namespace tov {
namespace {

TEST(ViewMathTest, CameraLooksAlongItsPlusZWithPlusXToTheRight) {
  // Camera at the origin with no rotation: looks along +z.
  CameraData camera{MakeViewMatrix({0, 0, 0}, glm::quat(1, 0, 0, 0)),
                    MakePerspective(60, 1, 0.1f, 100),
                    {0, 0, 0}};
  const glm::ivec2 size(200, 100);
  struct Case {
    const char* what;
    glm::vec3 world;
    bool inFront;
    int side;  // -1 left/up of centre, 0 at centre, +1 right/down, per axis below
    int vertical;
  };
  const std::vector<Case> cases = {
      {"ahead", {0, 0, 5}, true, 0, 0},        {"ahead right", {1, 0, 5}, true, 1, 0},
      {"ahead left", {-1, 0, 5}, true, -1, 0}, {"ahead up", {0, 1, 5}, true, 0, -1},
      {"ahead down", {0, -1, 5}, true, 0, 1},  {"behind", {0, 0, -5}, false, 0, 0},
  };
  for (const Case& c : cases) {
    const ScreenPoint p = WorldToScreen(camera, c.world, size);
    EXPECT_EQ(p.inFront, c.inFront) << c.what;
    // Behind the camera only the flag counts; pixel and depth are not looked at.
    if (!c.inFront) continue;
    EXPECT_NEAR(p.depth, c.world.z, 1e-4f) << c.what;
    // Turns an offset from the centre (100, 50) into -1, 0 or +1, with half a pixel of slack for
    // rounding.
    const auto sign = [](float v) { return v > 0.5f ? 1 : v < -0.5f ? -1 : 0; };
    EXPECT_EQ(sign(p.pixel.x - 100), c.side) << c.what;
    EXPECT_EQ(sign(p.pixel.y - 50), c.vertical) << c.what;
  }
}

TEST(ViewMathTest, YawNinetyLooksAlongPlusX) {
  const glm::quat yaw90 = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  EXPECT_NEAR(glm::dot(yaw90 * glm::vec3(0, 0, 1), glm::vec3(1, 0, 0)), 1.0f, 1e-5f);
  CameraData camera{MakeViewMatrix({0, 0, 0}, yaw90), MakePerspective(60, 1, 0.1f, 100), {0, 0, 0}};
  const ScreenPoint ahead = WorldToScreen(camera, {5, 0, 0}, {100, 100});
  ASSERT_TRUE(ahead.inFront);
  EXPECT_NEAR(ahead.pixel.x, 50, 1e-3f);
  // Facing +x, world -z is on the right.
  EXPECT_GT(WorldToScreen(camera, {5, 0, -1}, {100, 100}).pixel.x, 50);
}

TEST(ViewMathTest, LookRotationAimsPlusZAndKeepsUpRight) {
  // The last two directions are parallel to the y axis, where a cross product with world up is
  // zero and gives no right axis.
  const struct {
    glm::vec3 forward;
  } cases[] = {{{1, 0, 0}}, {{0, 0, -1}}, {{1, -2, 0.5f}}, {{0, -1, 0}}, {{0, 1, 0}}};
  for (const auto& c : cases) {
    const glm::quat q = LookRotation(c.forward);
    const glm::vec3 f = q * glm::vec3(0, 0, 1);
    EXPECT_NEAR(glm::dot(f, glm::normalize(c.forward)), 1.0f, 1e-5f);
    const glm::vec3 right = q * glm::vec3(1, 0, 0);
    EXPECT_NEAR(right.y, 0.0f, 1e-5f) << "no roll";
  }
}

TEST(ViewMathTest, LookAtPutsTheTargetAtTheCentre) {
  const CameraData camera = MakeCamera({7, 20, 7}, {1, 0, -2}, 50, 16.0f / 9.0f);
  const ScreenPoint p = WorldToScreen(camera, {1, 0, -2}, {1600, 900});
  ASSERT_TRUE(p.inFront);
  EXPECT_NEAR(p.pixel.x, 800, 0.05f);
  EXPECT_NEAR(p.pixel.y, 450, 0.05f);
  // The target lies on the view axis, so depth is the full distance: sqrt(36 + 400 + 81), about
  // 22.74.
  EXPECT_NEAR(p.depth, glm::distance(glm::vec3(7, 20, 7), glm::vec3(1, 0, -2)), 1e-3f);
}

}  // namespace
}  // namespace tov
