// The cones as a colour-blind player sees them: one cone of each kind drawn over the
// floor, the frame converted with the Machado, Oliveira and Fernandes (2009) simulation of
// deuteranopia (severity 1), and the two cones still clearly apart.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "content/templates/templates.h"
#include "gl_fixture.h"
#include "platform/geometry/primitives.h"
#include "platform/render/components.h"
#include "support/test_world.h"

namespace tov {
namespace {

using tov::testing::At;
using tov::testing::Gl;

// A fan lying on the floor, as the vision draws it.
std::shared_ptr<Mesh> Fan() {
  auto mesh = std::make_shared<Mesh>();
  std::vector<glm::vec3> v = {{0, 0, 0}};
  for (int i = 0; i <= 20; ++i) {
    const float yaw = glm::radians(-45.0f + 4.5f * static_cast<float>(i));
    v.push_back({3.0f * std::sin(yaw), 0.0f, 3.0f * std::cos(yaw)});
  }
  std::vector<int> t;
  for (int k = 0; k + 2 < static_cast<int>(v.size()); ++k) t.insert(t.end(), {0, k + 1, k + 2});
  mesh->SetVertices(v);
  mesh->SetTriangles(t);
  mesh->RecalculateNormals();
  return mesh;
}

class ConeColourTest : public tov::testing::GlTest {
 protected:
  test::TestWorld world;
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    Graphics::Attach(Gl().window.get(), Gl().r3d.get(), Gl().r2d.get());
  }
  void TearDown() override { Graphics::Detach(); }
};

TEST_F(ConeColourTest, InRangeAndOutOfRangeConesStayApartWithoutHue) {
  // The scope ends before the frame, so the camera and renderers have joined the draw.
  auto scope = std::make_unique<ConstructionScope>();
  GameObject* cam = CreateGameObject("Main Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<Camera>();
  cam->transform()->position({0, 12, 0.01f});
  cam->transform()->LookAt({0, 0, 0}, {0, 0, 1});
  // The Mall's light floor.
  GameObject* floor = CreateGameObject("Floor");
  floor->AddComponent<MeshFilter>()->mesh = std::make_shared<Mesh>(primitives::Box({30, 0.2f, 30}));
  floor->transform()->position({0, -0.1f, 0});
  auto* floorRenderer = floor->AddComponent<MeshRenderer>();
  floorRenderer->sharedMaterial = std::make_shared<Material>();
  floorRenderer->sharedMaterial->color = {0.945f, 0.925f, 0.886f, 1.0f};
  floorRenderer->sharedMaterial->unlit = true;

  const templates::ConeLook& look = templates::ConeMaterials();
  const auto fan = Fan();
  const std::pair<float, std::shared_ptr<Material>> cones[] = {{-3.0f, look.red},
                                                               {3.0f, look.green}};
  for (const auto& [x, material] : cones) {
    GameObject* cone = CreateGameObject(material->name);
    cone->transform()->position({x, 0.06f, -1.5f});
    cone->AddComponent<MeshFilter>()->mesh = fan;
    cone->AddComponent<MeshRenderer>()->sharedMaterial = material;
  }
  scope.reset();
  world.Step();

  const Image frame = Frame();
  const auto coneAt = [&](float worldX) {
    const glm::vec3 p = Camera::main()->WorldToScreenPoint({worldX, 0.06f, 0.5f});
    const float sx =
        p.x * static_cast<float>(frame.width) / static_cast<float>(Graphics::ScreenSize().x);
    const float sy =
        p.y * static_cast<float>(frame.height) / static_cast<float>(Graphics::ScreenSize().y);
    return At(frame, static_cast<int>(sx), static_cast<int>(sy));
  };
  const glm::ivec4 red = coneAt(-3.0f);
  const glm::ivec4 green = coneAt(3.0f);
  const glm::ivec4 ground = coneAt(0.0f);
  // Both cones are drawn (see-through, yet not the bare floor).
  EXPECT_GT(tov::testing::Diff(red, ground), 20);
  EXPECT_GT(tov::testing::Diff(green, ground), 10);
  // Seen by a deuteranope the two differ in lightness by well over a visible step.
  EXPECT_GT(tov::testing::DeuteranopeContrast(red, green), 3.0f)
      << "red " << tov::testing::DeuteranopeLuminance(red) << ", green "
      << tov::testing::DeuteranopeLuminance(green);
}

}  // namespace
}  // namespace tov
