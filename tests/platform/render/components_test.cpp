#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "gl_fixture.h"
#include "platform/render/components.h"
#include "platform/render/primitives.h"
#include "platform/render/screen_capture.h"
#include "support/test_world.h"

namespace tov {
namespace {

using tov::testing::At;
using tov::testing::Diff;
using tov::testing::Gl;

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The scene as the game builds it: a camera looking at a box, drawn by the frame loop.
class RenderComponentsTest : public tov::testing::GlTest {
 protected:
  test::TestWorld world;
  MeshRenderer* box = nullptr;

  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    Graphics::Attach(Gl().window.get(), Gl().r3d.get(), Gl().r2d.get());
    ConstructionScope scope;
    GameObject* cam = CreateGameObject("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    cam->transform()->position({0, 0, -5});  // looks along +z at the origin
    GameObject* b = CreateGameObject("Box");
    b->AddComponent<MeshFilter>()->mesh = std::make_shared<Mesh>(primitives::Box({2, 2, 2}));
    box = b->AddComponent<MeshRenderer>();
    box->sharedMaterial = std::make_shared<Material>();
    box->sharedMaterial->color = {0.9f, 0.2f, 0.2f, 1};
    box->sharedMaterial->unlit = true;
  }
  void TearDown() override { Graphics::Detach(); }
  glm::ivec4 Centre() { return At(Frame(), tov::testing::kWidth / 2, tov::testing::kHeight / 2); }
};

TEST_F(RenderComponentsTest, BoxShowsItsColourAndAHiddenRendererDrawsNothing) {
  world.Step();
  EXPECT_LE(Diff(Centre(), {230, 51, 51, 255}), 3);
  box->enabled(false);
  world.Step();
  EXPECT_GT(Diff(Centre(), {230, 51, 51, 255}), 60);  // sky behind it
}

TEST_F(RenderComponentsTest, OwnMaterialChangesOnlyThisRenderer) {
  GameObject* copy = Instantiate(box->gameObject());
  auto* other = copy->GetComponent<MeshRenderer>();
  box->material()->color = {0.2f, 0.3f, 0.9f, 1};
  EXPECT_EQ(box->sharedMaterial->color, glm::vec4(0.9f, 0.2f, 0.2f, 1));
  EXPECT_EQ(other->drawnMaterial()->color, glm::vec4(0.9f, 0.2f, 0.2f, 1));
  other->enabled(false);
  world.Step();
  EXPECT_LE(Diff(Centre(), {51, 77, 230, 255}), 3);
}

TEST_F(RenderComponentsTest, ScreenshotDecodesToTheFramesPixels) {
  Image captured;
  Graphics::RequestCapture([&](const Image& frame) { captured = frame; });
  EXPECT_TRUE(Graphics::CaptureScreenshot("shot.png"));
  EXPECT_FALSE(Graphics::CaptureScreenshot("../escape.png"));
  world.Step();
  ASSERT_TRUE(captured.Valid());
  auto bytes = ReadFileBytes(world.dataDir() + "/shot.png");
  auto decoded = DecodePng(bytes);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, captured.width);
  EXPECT_EQ(decoded->rgba, captured.rgba);
}

}  // namespace
}  // namespace tov
