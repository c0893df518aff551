// The rendering components without a window: the same objects and data, nothing drawn.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/geometry/primitives.h"
#include "platform/render/components.h"
#include "support/test_world.h"

namespace tov {
namespace {

std::shared_ptr<Material> Colour(glm::vec4 c) {
  auto m = std::make_shared<Material>();
  m->color = c;
  return m;
}

class HeadlessRenderTest : public ::testing::Test {
 protected:
  test::TestWorld world;
  MeshRenderer* MakeRenderer(const char* name) {
    ConstructionScope scope;
    GameObject* go = CreateGameObject(name);
    go->AddComponent<MeshFilter>()->mesh = std::make_shared<Mesh>(primitives::Box());
    return go->AddComponent<MeshRenderer>();
  }
};

// The sight cones swap a red and a green shared material every frame; that must show even
// after something took the renderer's own instance.
TEST_F(HeadlessRenderTest, AssigningASharedMaterialIsWhatGetsDrawn) {
  MeshRenderer* r = MakeRenderer("cone");
  const auto green = Colour({0, 1, 0, 0.5f});
  const auto red = Colour({1, 0, 0, 0.5f});
  r->sharedMaterial = green;
  Material* own = r->material();
  own->color.a = 0.25f;
  EXPECT_EQ(r->drawnMaterial(), own);
  EXPECT_EQ(green->color.a, 0.5f) << "the shared one is untouched";

  r->sharedMaterial = red;
  EXPECT_EQ(r->drawnMaterial(), red.get());
  EXPECT_FALSE(r->hasOwnMaterial());
  // A new own instance starts from the material assigned now.
  Material* ownRed = r->material();
  EXPECT_EQ(ownRed->color, red->color);
  EXPECT_EQ(r->drawnMaterial(), ownRed);
  EXPECT_EQ(r->material(), ownRed) << "stable while the shared material stays";

  r->sharedMaterial = green;
  EXPECT_EQ(r->drawnMaterial(), green.get());
  r->sharedMaterial = nullptr;
  EXPECT_EQ(r->drawnMaterial(), nullptr);
}

TEST_F(HeadlessRenderTest, ACopiedRendererKeepsItsOwnInstanceApart) {
  MeshRenderer* r = MakeRenderer("wall");
  r->sharedMaterial = Colour({1, 1, 1, 1});
  r->material()->color = {1, 1, 1, 0.5f};
  auto* copy = Instantiate(r->gameObject())->GetComponent<MeshRenderer>();
  ASSERT_TRUE(copy->hasOwnMaterial());
  EXPECT_NE(copy->material(), r->material());
  EXPECT_EQ(copy->drawnMaterial()->color, glm::vec4(1, 1, 1, 0.5f));
  copy->material()->color.a = 1;
  EXPECT_EQ(r->drawnMaterial()->color.a, 0.5f);
}

TEST_F(HeadlessRenderTest, FramesRunAndCapturesHandOverAPlainFrame) {
  MeshRenderer* r = MakeRenderer("box");
  r->sharedMaterial = Colour({1, 0, 0, 1});
  Camera* tagged = nullptr;
  {
    ConstructionScope scope;
    CreateGameObject("Other Camera")->AddComponent<Camera>();
    GameObject* main = CreateGameObject("Main Camera");
    main->tag = "MainCamera";
    tagged = main->AddComponent<Camera>();
    main->transform()->position({0, 0, -5});
    CreateGameObject("Sun")->AddComponent<Light>();
  }
  ASSERT_FALSE(Graphics::HasWindow());
  EXPECT_EQ(Camera::main(), tagged);
  tagged->enabled(false);
  EXPECT_NE(Camera::main(), nullptr);
  EXPECT_NE(Camera::main(), tagged) << "a disabled camera is never the main one";
  tagged->enabled(true);

  // Headless the screen is the reference layout, so the camera's aim is its centre.
  EXPECT_EQ(Graphics::ScreenSize(), glm::ivec2(1920, 1080));
  const glm::vec3 centre = tagged->WorldToScreenPoint({0, 0, 0});
  EXPECT_NEAR(centre.x, 960.0f, 0.01f);
  EXPECT_NEAR(centre.y, 540.0f, 0.01f);
  EXPECT_GT(centre.z, 0.0f);

  int calls = 0;
  Image picture;
  Graphics::RequestCapture([&](const Image& frame) {
    ++calls;
    picture = frame;
  });
  EXPECT_TRUE(Graphics::CaptureScreenshot("shot.png"));
  EXPECT_FALSE(Graphics::CaptureScreenshot("../shot.png"));
  world.Step(2);
  EXPECT_EQ(calls, 1) << "answered within the frame, once";
  ASSERT_TRUE(picture.Valid()) << "a plain frame of the screen's size";
  EXPECT_EQ(glm::ivec2(picture.width, picture.height), glm::ivec2(1920, 1080));
  EXPECT_EQ(picture.Pixel(960, 540), glm::u8vec4(0, 0, 0, 255));
  std::ifstream file(world.dataDir() + "/shot.png", std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  const std::optional<Image> written = DecodePng(bytes);
  ASSERT_TRUE(written.has_value()) << "a real PNG";
  EXPECT_EQ(glm::ivec2(written->width, written->height), glm::ivec2(1920, 1080));
  EXPECT_FALSE(Graphics::ReadFrame().Valid());
}

// Cameras and lights are found in creation order among the enabled ones, however often they
// were switched off and on, and one marked for destruction is no longer found.
TEST_F(HeadlessRenderTest, MainCameraAndLightFollowTheirStateInCreationOrder) {
  Camera *first = nullptr, *second = nullptr, *third = nullptr;
  Light *sun = nullptr, *moon = nullptr;
  {
    ConstructionScope scope;
    first = CreateGameObject("First")->AddComponent<Camera>();
    second = CreateGameObject("Second")->AddComponent<Camera>();
    third = CreateGameObject("Third")->AddComponent<Camera>();
    sun = CreateGameObject("Sun")->AddComponent<Light>();
    moon = CreateGameObject("Moon")->AddComponent<Light>();
  }
  EXPECT_EQ(Camera::main(), first);
  EXPECT_EQ(Light::main(), sun);
  first->enabled(false);
  sun->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), second);
  EXPECT_EQ(Light::main(), moon);
  first->enabled(true);
  sun->gameObject()->SetActive(true);
  EXPECT_EQ(Camera::main(), first) << "back in its creation place, not last";
  EXPECT_EQ(Light::main(), sun);

  third->gameObject()->tag = "MainCamera";
  EXPECT_EQ(Camera::main(), third);
  third->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), first);
  third->gameObject()->SetActive(true);
  EXPECT_EQ(Camera::main(), third);

  Destroy(third->gameObject());
  Destroy(first);
  Destroy(sun->gameObject());
  EXPECT_EQ(Camera::main(), second) << "marked ones are gone at once";
  EXPECT_EQ(Light::main(), moon);
  world.Step();
  EXPECT_EQ(Camera::main(), second);
  GameObject* copy = Instantiate(second->gameObject());
  second->enabled(false);
  EXPECT_EQ(Camera::main(), copy->GetComponent<Camera>());
  World::Reset();
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_EQ(Light::main(), nullptr);
}

}  // namespace
}  // namespace tov
