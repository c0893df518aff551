// The rendering components without a window: the same objects and data, nothing drawn.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/geometry/primitives.h"
#include "platform/render/components.h"
#include "platform/render/view_math.h"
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

// A camera set out for a 16:9 view keeps that view's width on narrower screens: a point near
// the side of the 16:9 view stays at the same fraction of the width, upright or square,
// where the plain camera loses it. On 16:9 and wider screens it is the plain camera.
TEST_F(HeadlessRenderTest, ACameraKeepsItsWidthOnNarrowerScreensOnly) {
  Camera* kept = nullptr;
  Camera* plain = nullptr;
  {
    ConstructionScope scope;
    kept = CreateGameObject("Kept")->AddComponent<Camera>();
    plain = CreateGameObject("Plain")->AddComponent<Camera>();
  }
  for (Camera* c : {kept, plain}) {
    c->fieldOfView = 35.0f;
    c->transform()->position({0.0f, 0.0f, -10.0f});  // looking along +z at the origin
  }
  kept->keepWidthDownToAspect = 16.0f / 9.0f;
  // 10% of the half-width in from the left edge of the 16:9 view, 10 units ahead.
  const float halfWidth = 10.0f * std::tan(glm::radians(17.5f)) * 16.0f / 9.0f;
  const glm::vec3 side(-0.9f * halfWidth, 0.0f, 0.0f);
  const float sideFraction = 0.05f;

  struct Case {
    glm::ivec2 size;
    bool narrower;
  };
  const Case cases[] = {
      {{780, 1688}, true},   {{1000, 1000}, true}, {{1440, 1080}, true},
      {{1920, 1080}, false}, {{1688, 780}, false}, {{2400, 1080}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size.x << "x" << c.size.y);
    const ScreenPoint p = WorldToScreen(kept->Data(c.size), side, c.size);
    ASSERT_TRUE(p.inFront);
    const float aspect = float(c.size.x) / float(c.size.y);
    if (c.narrower) {
      EXPECT_NEAR(p.pixel.x / float(c.size.x), sideFraction, 1e-4f);
      EXPECT_NEAR(p.pixel.y, c.size.y * 0.5f, 1e-2f);
      EXPECT_LT(WorldToScreen(plain->Data(c.size), side, c.size).pixel.x, 0.0f)
          << "the plain camera has lost it";
    } else {
      EXPECT_EQ(kept->Data(c.size).proj, MakePerspective(35.0f, aspect, 0.3f, 300.0f));
    }
  }
}

// The rect an object draws on screen: every drawn mesh under it, projected corner by corner;
// hidden, switched-off and unpainted parts left out; nothing for an object that draws
// nothing or reaches behind the camera.
TEST_F(HeadlessRenderTest, DrawnScreenRectCoversWhatIsDrawnAndOnlyThat) {
  GameObject* model = nullptr;
  MeshRenderer* off = nullptr;
  {
    ConstructionScope scope;
    model = CreateGameObject("Model");
    auto part = [&](const char* name, glm::vec3 at, bool painted = true) {
      MeshRenderer* r = MakeRenderer(name);
      r->transform()->SetParent(model->transform(), false);
      r->transform()->localPosition(at);
      if (painted) r->sharedMaterial = Colour({1, 1, 1, 1});
      return r;
    };
    part("Body", {0, 0, 0});
    part("Hat", {0, 2, 0});
    part("Hidden", {5, 0, 0})->gameObject()->SetActive(false);
    off = part("Off", {-5, 0, 0});
    off->enabled(false);
    part("Unpainted", {0, -5, 0}, false);
  }
  // 60 degrees up and down, square: a unit of height at depth d spans 500 / (d tan 30) pixels.
  const glm::ivec2 size{1000, 1000};
  const CameraData camera = MakeCamera({0, 0, -10}, {0, 0, 0}, 60.0f, 1.0f);
  const float perUnit = 500.0f / (9.5f * std::tan(glm::radians(30.0f)));  // the near faces
  const std::optional<glm::vec4> r = DrawnScreenRect(*model, camera, size);
  ASSERT_TRUE(r.has_value());
  EXPECT_NEAR(r->x, 500.0f - 0.5f * perUnit, 0.05f);
  EXPECT_NEAR(r->z, perUnit, 0.05f);
  EXPECT_NEAR(r->y, 500.0f - 2.5f * perUnit, 0.05f) << "the hat's top";
  EXPECT_NEAR(r->w, 3.0f * perUnit, 0.05f) << "from the hat's top to the body's foot";

  EXPECT_FALSE(DrawnScreenRect(*model, MakeCamera({0, 0, 0.2f}, {0, 0, 5}, 60.0f, 1.0f), size))
      << "the camera inside the body: part of it is behind";
  EXPECT_FALSE(DrawnScreenRect(*FindAnyObject("Hidden"), camera, size));
  EXPECT_FALSE(DrawnScreenRect(*off->gameObject(), camera, size));
  EXPECT_FALSE(DrawnScreenRect(*FindAnyObject("Unpainted"), camera, size));
}

}  // namespace
}  // namespace tov
