#pragma once
// A TestWorld with the shared test map as the active navmesh, and agent objects on it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "nav_test_map.h"
#include "platform/core/engine.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation.h"
#include "support/test_world.h"

namespace tov::navtest {

inline constexpr double kFrame = 1.0 / 60.0;

inline float Flat(glm::vec3 a, glm::vec3 b) {
  return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

// Yaw in degrees (0 faces +z, 90 faces +x) of a transform's forward.
inline float Yaw(const Transform& t) {
  const glm::vec3 f = t.forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

class NavAgentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Debug::SetEcho(false);
    std::string error;
    mesh_ = std::shared_ptr<NavMesh>(NavMesh::Build(MakeInput(), &error));
    ASSERT_NE(mesh_, nullptr) << error;
  }
  static void TearDownTestSuite() { mesh_.reset(); }

  void SetUp() override { Navigation::SetActiveMesh(mesh_); }

  NavMeshAgent* MakeAgent(const std::string& name, glm::vec3 at, float speed = 3.5f) {
    GameObject* go = CreateGameObject(name);
    go->transform()->position(at);
    auto* agent = go->AddComponent<NavMeshAgent>();
    agent->speed(speed);
    return agent;
  }

  // Steps frames until `done` or `seconds` of game time ran out; `each` runs after every
  // frame. True when `done` came true.
  bool RunUntil(const std::function<bool()>& done, double seconds,
                const std::function<void()>& each = {}) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
      world_.Step(1, kFrame);
      if (each) each();
      if (done()) return true;
    }
    return false;
  }

  static std::shared_ptr<NavMesh> mesh_;
  test::TestWorld world_;
};
inline std::shared_ptr<NavMesh> NavAgentTest::mesh_;

}  // namespace tov::navtest
