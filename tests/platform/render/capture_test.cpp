/*
 * Draws known content through the 2D and 3D renderers, then checks the frame read back from it:
 * its row order, and that PNG encoding and decoding keep every pixel.
 */
#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "platform/geometry/primitives.h"
#include "platform/render/screen_capture.h"
#include "platform/render/view_math.h"

namespace tov::testing {
namespace {

class CaptureTest : public GlTest {};

TEST_F(CaptureTest, FrameRowsComeTopDown) {
  r2d().Begin(window().DrawableSize());
  r2d().DrawRect({0, 0, kWidth, kHeight}, {0, 0, 0, 1});
  r2d().DrawRect({0, 0, 10, 10}, {1, 0, 0, 1});  // top-left corner in UI pixels
  r2d().End();
  const Image frame = Frame();
  ASSERT_EQ(frame.width, kWidth);
  ASSERT_EQ(frame.height, kHeight);
  EXPECT_EQ(At(frame, 2, 2), glm::ivec4(255, 0, 0, 255));
  // Third row from the bottom. With the rows stored bottom-up, the red square would show up here
  // and the check above would find black.
  EXPECT_EQ(At(frame, 2, kHeight - 3), glm::ivec4(0, 0, 0, 255));
}

TEST_F(CaptureTest, PngOfTheFrameRoundTrips) {
  const Mesh box = primitives::Box();
  Material m;
  m.color = {0.9f, 0.6f, 0.2f, 1};
  r3d().BeginFrame(window().DrawableSize(), {0.4f, 0.7f, 1}, {0.9f, 0.95f, 1});
  r3d().Draw({&box, glm::mat4(1), &m});
  // The cast keeps the aspect ratio from being cut to a whole number by integer division.
  r3d().EndFrame(MakeCamera({2, 2, -3}, {0, 0, 0}, 60, static_cast<float>(kWidth) / kHeight), {},
                 {});
  const Image frame = Frame();
  const std::optional<Image> decoded = DecodePng(EncodePng(frame));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, frame.width);
  EXPECT_EQ(decoded->height, frame.height);
  EXPECT_EQ(decoded->rgba, frame.rgba);
  // The frame is not trivially uniform: sky gradient plus a lit box.
  EXPECT_NE(At(frame, 0, 0), At(frame, 0, kHeight - 1));
  // Both pixels lie on the middle row, so a sky that changes only with height cannot make them
  // differ; the box has to.
  EXPECT_NE(At(frame, kWidth / 2, kHeight / 2), At(frame, 0, kHeight / 2));
}

}  // namespace
}  // namespace tov::testing
