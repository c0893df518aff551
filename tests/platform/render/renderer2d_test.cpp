/*
 * Draws small overlays with the 2D renderer into the shared hidden window and checks the pixels
 * that come back. Each test begins a frame on black, draws, ends the frame and only then reads it.
 * Exact shapes are probed at single pixels on both sides of an edge, while text and fills are
 * judged by counting the pixels that differ from black inside and outside a rectangle. The tests
 * go from plain shapes and text through fills, images and nested clip, alpha and rotation state to
 * the number of draw calls.
 */
#include <gtest/gtest.h>

#include "gl_fixture.h"

namespace tov::testing {
namespace {

const glm::vec4 kBackground(0, 0, 0, 1);

struct Ink {
  int inside = 0, outside = 0;
  // The limits start the wrong way round, so the first ink pixel sets all four. If nothing was
  // drawn, the minimum stays above the maximum.
  int minX = kWidth, minY = kHeight, maxX = -1, maxY = -1;
};

// Pixels that differ from the background, split by whether they fall inside `rect`.
Ink CountInk(const Image& frame, const PixelRect& rect) {
  Ink ink;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      // A difference of up to 8 still counts as background, so very faint edge pixels are not
      // taken for ink.
      if (Diff(At(frame, x, y), Bytes(kBackground)) <= 8) continue;
      // The right and bottom edges are excluded: x = 20 with a width of 40 covers pixels 20 to 59.
      // The bounds below take in ink on either side of the rectangle.
      const bool in = x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
      (in ? ink.inside : ink.outside)++;
      ink.minX = std::min(ink.minX, x);
      ink.maxX = std::max(ink.maxX, x);
      ink.minY = std::min(ink.minY, y);
      ink.maxY = std::max(ink.maxY, y);
    }
  }
  return ink;
}

class Renderer2DTest : public GlTest {
 protected:
  // Starts a frame on a black background.
  void Begin() {
    r2d().Begin(window().DrawableSize());
    // Covers whatever earlier tests left in the shared window. It is an ordinary quad and is
    // included in the frame's statistics.
    r2d().DrawRect({0, 0, kWidth, kHeight}, kBackground);
  }
};

TEST_F(Renderer2DTest, RectCoversExactlyItsPixels) {
  Begin();
  // Covers x 20 to 59 and y 10 to 39. The probes take the first and last pixel and then one pixel
  // beyond each of the four sides.
  r2d().DrawRect({20, 10, 40, 30}, {1, 0.5f, 0, 1});
  r2d().End();
  const Image frame = Frame();
  const glm::ivec4 orange = Bytes({1, 0.5f, 0, 1});
  EXPECT_LE(Diff(At(frame, 20, 10), orange), 1) << "first pixel";
  EXPECT_LE(Diff(At(frame, 59, 39), orange), 1) << "last pixel";
  EXPECT_LE(Diff(At(frame, 19, 20), Bytes(kBackground)), 1);
  EXPECT_LE(Diff(At(frame, 60, 20), Bytes(kBackground)), 1);
  EXPECT_LE(Diff(At(frame, 30, 9), Bytes(kBackground)), 1);
  EXPECT_LE(Diff(At(frame, 30, 40), Bytes(kBackground)), 1);
}

TEST_F(Renderer2DTest, RoundedRectCornersAreBackground) {
  Begin();
  const PixelRect r{20, 20, 100, 60};
  r2d().DrawRect(r, {1, 1, 1, 1}, 20);
  r2d().End();
  const Image frame = Frame();
  const glm::ivec4 white(255, 255, 255, 255);
  // The top left arc has its centre at (40, 40) and a radius of 20. The middle of pixel (21, 21)
  // is about 26.2 away, so it is cut off, while that of (26, 26) is about 19.1 away and is still
  // filled.
  for (const auto& [x, y] :
       {std::pair{21, 21}, std::pair{118, 21}, std::pair{21, 78}, std::pair{118, 78}}) {
    EXPECT_LE(Diff(At(frame, x, y), Bytes(kBackground)), 1) << "corner " << x << "," << y;
  }
  EXPECT_LE(Diff(At(frame, 70, 20), white), 1) << "top edge middle";
  EXPECT_LE(Diff(At(frame, 20, 50), white), 1) << "left edge middle";
  EXPECT_LE(Diff(At(frame, 26, 26), white), 1) << "inside the rounding";
  // The rounding is smooth: some pixels on the arc are in between.
  int partial = 0;
  for (int y = 20; y < 40; ++y) {
    for (int x = 20; x < 40; ++x) {
      const int v = At(frame, x, y).r;
      // Counts the grey pixels in the top left corner square; a hard-edged corner would have none.
      partial += v > 10 && v < 245;
    }
  }
  EXPECT_GE(partial, 10);
}

TEST_F(Renderer2DTest, TextDrawsGlyphsInsideItsRectOnly) {
  // The window can open on a machine without the fonts, so the tests that draw text check for them
  // separately.
  if (!r2d().Fonts().Ok()) GTEST_SKIP() << "no fonts";
  const PixelRect rect{30, 40, 100, 40};
  Begin();
  TextStyle style;
  style.sizePx = 20;
  style.hAlign = HAlign::Center;
  style.vAlign = VAlign::Middle;
  r2d().DrawText(rect, "Hide!", style);
  r2d().End();
  const Ink ink = CountInk(Frame(), rect);
  EXPECT_GT(ink.inside, 40);
  EXPECT_EQ(ink.outside, 0);
  // Centred both ways, within a couple of pixels.
  EXPECT_NEAR((ink.minX + ink.maxX) * 0.5f, rect.x + rect.w * 0.5f, 3.0f);
  EXPECT_NEAR((ink.minY + ink.maxY) * 0.5f, rect.y + rect.h * 0.5f, 4.0f);
}

TEST_F(Renderer2DTest, TextAlignsHorizontally) {
  if (!r2d().Fonts().Ok()) GTEST_SKIP() << "no fonts";
  const PixelRect rect{10, 10, 140, 30};
  struct Case {
    HAlign align;
    const char* what;
  };
  for (const Case& c :
       {Case{HAlign::Left, "left"}, Case{HAlign::Center, "centre"}, Case{HAlign::Right, "right"}}) {
    Begin();
    TextStyle style;
    style.sizePx = 18;
    style.hAlign = c.align;
    r2d().DrawText(rect, "Seek", style);
    r2d().End();
    const Ink ink = CountInk(Frame(), rect);
    ASSERT_GT(ink.inside, 20) << c.what;
    if (c.align == HAlign::Left) {
      // The few pixels of slack, here and on the right, are for the blank space beside a letter.
      // For the right case the last pixel inside is 149 and ink has to reach at least 146.
      EXPECT_LE(ink.minX, rect.x + 3) << c.what;
    } else if (c.align == HAlign::Right) {
      EXPECT_GE(ink.maxX, rect.x + rect.w - 4) << c.what;
    } else {
      EXPECT_NEAR((ink.minX + ink.maxX) * 0.5f, rect.x + rect.w * 0.5f, 3.0f) << c.what;
    }
  }
}

TEST_F(Renderer2DTest, WrappedTextStaysInItsWidthOnSeveralLines) {
  if (!r2d().Fonts().Ok()) GTEST_SKIP() << "no fonts";
  const PixelRect rect{10, 5, 70, 110};
  TextStyle style;
  style.sizePx = 14;
  style.wrap = true;
  const char* text = "Collect all the coins before time runs out";
  const glm::vec2 measured = r2d().MeasureText(text, style, rect.w);
  // The text must take at least three lines at this width; the half pixel only absorbs rounding.
  EXPECT_GT(measured.y, 3 * r2d().Fonts().LineHeight(14, FontWeight::Regular) - 0.5f);
  EXPECT_LE(measured.x, rect.w);
  Begin();
  r2d().DrawText(rect, text, style);
  r2d().End();
  const Ink ink = CountInk(Frame(), rect);
  EXPECT_EQ(ink.outside, 0);
  // Ink is shorter than the measured height, because the first and last lines have blank space
  // above and below their letters. One line alone could not reach 60 percent of three or more.
  EXPECT_GT(ink.maxY - ink.minY, measured.y * 0.6f) << "ink on several lines";
}

TEST_F(Renderer2DTest, TextOutlineAndShadowDrawAroundTheGlyphs) {
  if (!r2d().Fonts().Ok()) GTEST_SKIP() << "no fonts";
  const PixelRect rect{20, 30, 120, 50};
  TextStyle plain;
  plain.sizePx = 24;
  plain.color = {1, 1, 1, 1};
  Begin();
  r2d().DrawText(rect, "Go", plain);
  r2d().End();
  // With the whole frame as the rectangle, the inside count is simply all ink.
  const int plainInk = CountInk(Frame(), {0, 0, kWidth, kHeight}).inside;
  TextStyle outlined = plain;
  outlined.outlineColor = {1, 0, 0, 1};
  outlined.outlineWidth = 2;
  Begin();
  r2d().DrawText(rect, "Go", outlined);
  r2d().End();
  const Image frame = Frame();
  const int outlinedInk = CountInk(frame, {0, 0, kWidth, kHeight}).inside;
  // The outline must add more than 30 percent; multiplying before dividing keeps the integer
  // result close.
  EXPECT_GT(outlinedInk, plainInk * 13 / 10);
  int red = 0;
  for (int y = 0; y < kHeight; ++y) {
    // Counts only nearly pure red, so pixels where the outline blends into the white letter or the
    // black background are mostly left out.
    for (int x = 0; x < kWidth; ++x) red += Diff(At(frame, x, y), {255, 0, 0, 255}) < 40;
  }
  EXPECT_GT(red, 20);
}

TEST_F(Renderer2DTest, HorizontalAndVerticalFillsCoverTheirPart) {
  const PixelRect rect{20, 20, 100, 80};
  struct Case {
    const char* what;
    FillMethod method;
    int origin;
    std::pair<int, int> filled, empty;
  };
  // The rectangle spans x 20 to 120 and y 20 to 100, so a half fill ends at x = 70 or y = 60 and
  // the two probes lie on either side of that line. Since y grows downwards, (70, 80) is in the
  // bottom half.
  const Case cases[] = {
      {"horizontal from the left", FillMethod::Horizontal, 0, {45, 60}, {95, 60}},
      {"horizontal from the right", FillMethod::Horizontal, 1, {95, 60}, {45, 60}},
      {"vertical from the bottom", FillMethod::Vertical, 0, {70, 80}, {70, 40}},
      {"vertical from the top", FillMethod::Vertical, 1, {70, 40}, {70, 80}},
  };
  for (const Case& c : cases) {
    Begin();
    ImageStyle style;
    style.color = {0, 1, 0, 1};
    style.fillMethod = c.method;
    style.fillOrigin = c.origin;
    style.fillAmount = 0.5f;
    r2d().DrawImage(rect, nullptr, style);
    r2d().End();
    const Image frame = Frame();
    EXPECT_LE(Diff(At(frame, c.filled.first, c.filled.second), {0, 255, 0, 255}), 1) << c.what;
    EXPECT_LE(Diff(At(frame, c.empty.first, c.empty.second), Bytes(kBackground)), 1) << c.what;
    const Ink ink = CountInk(frame, rect);
    // Half of 100 x 80 is 4000 pixels, and the allowance of 100 is about one row or column along
    // the cut.
    EXPECT_NEAR(ink.inside, 4000, 100) << c.what;
    EXPECT_EQ(ink.outside, 0) << c.what;
  }
}

TEST_F(Renderer2DTest, RadialFillCoversItsShareClockwiseFromTheOrigin) {
  const PixelRect rect{30, 10, 100, 100};
  struct Case {
    const char* what;
    float amount;
    int origin;
    bool clockwise;
    std::pair<int, int> filled, empty;
  };
  // The centre is at (80, 60), and origin 2 is the top while 0 is the bottom. Clockwise from the
  // top goes through the right side, clockwise from the bottom through the left, which is where
  // the probes of each case are placed.
  const Case cases[] = {
      {"half from the top, clockwise: right half", 0.5f, 2, true, {110, 60}, {50, 60}},
      {"half from the top, counter-clockwise: left half", 0.5f, 2, false, {50, 60}, {110, 60}},
      {"quarter from the top, clockwise: top-right", 0.25f, 2, true, {110, 30}, {110, 90}},
      {"quarter from the bottom, clockwise: bottom-left", 0.25f, 0, true, {50, 90}, {50, 30}},
  };
  for (const Case& c : cases) {
    Begin();
    ImageStyle style;
    style.fillMethod = FillMethod::Radial360;
    style.fillAmount = c.amount;
    style.fillOrigin = c.origin;
    style.fillClockwise = c.clockwise;
    r2d().DrawImage(rect, nullptr, style);
    r2d().End();
    const Image frame = Frame();
    EXPECT_LE(Diff(At(frame, c.filled.first, c.filled.second), {255, 255, 255, 255}), 1) << c.what;
    EXPECT_LE(Diff(At(frame, c.empty.first, c.empty.second), Bytes(kBackground)), 1) << c.what;
    // The fill sweeps the whole square, not a disc inside it, so a quarter is 2500 of the 10000
    // pixels. The allowance is 200 pixels for the blended edges.
    EXPECT_NEAR(CountInk(frame, rect).inside, 10000 * c.amount, 10000 * 0.02f) << c.what;
  }
}

TEST_F(Renderer2DTest, ZeroAndFullFillAmounts) {
  ImageStyle style;
  style.fillMethod = FillMethod::Radial360;
  style.fillAmount = 0;
  Begin();
  r2d().DrawImage({10, 10, 50, 50}, nullptr, style);
  style.fillAmount = 1;
  r2d().DrawImage({80, 10, 50, 50}, nullptr, style);
  r2d().End();
  const Image frame = Frame();
  // The two ends must be exact: no stray sliver at zero and no seam at one, where all 50 x 50
  // pixels are filled. The rectangles do not overlap, so one frame serves both.
  EXPECT_EQ(CountInk(frame, {10, 10, 50, 50}).inside, 0);
  EXPECT_EQ(CountInk(frame, {80, 10, 50, 50}).inside, 2500);
}

TEST_F(Renderer2DTest, ImagesShowTopRowAtTheTopAndHonourTheirUvRect) {
  Image sprite(2, 2);
  sprite.SetPixel(0, 0, {255, 0, 0, 255});
  sprite.SetPixel(1, 0, {0, 255, 0, 255});
  sprite.SetPixel(0, 1, {0, 0, 255, 255});
  sprite.SetPixel(1, 1, {255, 255, 0, 255});
  Begin();
  // Each texel becomes 40 pixels wide, with its centre at 20 or 60. Probes at 10 and 70 lie on the
  // outer side of those centres, so no neighbour is mixed in.
  r2d().DrawImage({0, 0, 80, 80}, &sprite);
  ImageStyle part;
  part.uvRect = {0.5f, 0.5f, 1, 1};  // bottom-right texel only
  r2d().DrawImage({100, 20, 40, 40}, &sprite, part);
  ImageStyle tinted;
  tinted.color = {0.5f, 0.5f, 0.5f, 1};
  r2d().DrawImage({100, 80, 20, 20}, &sprite, tinted);
  r2d().End();
  const Image frame = Frame();
  // Sampled away from texel borders, where linear filtering blends neighbours.
  EXPECT_LE(Diff(At(frame, 10, 10), {255, 0, 0, 255}), 2);
  EXPECT_LE(Diff(At(frame, 70, 10), {0, 255, 0, 255}), 2);
  EXPECT_LE(Diff(At(frame, 10, 70), {0, 0, 255, 255}), 2);
  EXPECT_LE(Diff(At(frame, 70, 70), {255, 255, 0, 255}), 2);
  // Both probes are past the middle of the 40 pixel image, away from its top left edges where
  // filtering would mix in the other texels.
  EXPECT_LE(Diff(At(frame, 125, 45), {255, 255, 0, 255}), 2);
  EXPECT_LE(Diff(At(frame, 137, 57), {255, 255, 0, 255}), 2);
  // The tint multiplies the texel: red 255 times 0.5 rounds to 128.
  EXPECT_LE(Diff(At(frame, 104, 84), {128, 0, 0, 255}), 2);
}

TEST_F(Renderer2DTest, ClipRectanglesNestAndCutDrawing) {
  Begin();
  r2d().PushClip({20, 20, 80, 60});
  r2d().PushClip({60, 0, 100, 50});  // intersection: x 60..100, y 20..50
  r2d().DrawRect({0, 0, kWidth, kHeight}, {1, 1, 1, 1});
  r2d().PopClip();
  r2d().DrawRect({0, 70, kWidth, 50}, {0, 0, 1, 1});  // only y 70..80 inside the outer clip
  r2d().PopClip();
  r2d().End();
  const Image frame = Frame();
  const Ink white = CountInk(frame, {60, 20, 40, 30});
  EXPECT_EQ(white.inside, 40 * 30);
  // The blue strip is 80 wide and 10 high after clipping to the outer rectangle, so any leak past
  // either clip changes this count.
  EXPECT_EQ(white.outside, 80 * 10) << "only the blue strip lies outside the inner clip";
  EXPECT_LE(Diff(At(frame, 50, 75), {0, 0, 255, 255}), 1);
  EXPECT_LE(Diff(At(frame, 50, 85), Bytes(kBackground)), 1);
  // Inside the outer clip but left of the inner one, so the white rectangle must not have reached
  // it.
  EXPECT_LE(Diff(At(frame, 50, 30), Bytes(kBackground)), 1);
}

TEST_F(Renderer2DTest, AlphaMultipliersNest) {
  Begin();
  r2d().PushAlpha(0.5f);
  r2d().DrawRect({0, 0, 40, 40}, {1, 1, 1, 1});
  r2d().PushAlpha(0.5f);
  r2d().DrawRect({50, 0, 40, 40}, {1, 1, 1, 1});
  r2d().PopAlpha();
  r2d().PopAlpha();
  r2d().DrawRect({100, 0, 40, 40}, {1, 1, 1, 1});
  r2d().End();
  const Image frame = Frame();
  EXPECT_NEAR(At(frame, 20, 20).r, 128, 2);
  // The factors multiply: 0.5 x 0.5 leaves a quarter, 63.75 of 255. The third square is drawn
  // after both pops and is at full strength again.
  EXPECT_NEAR(At(frame, 70, 20).r, 64, 2);
  EXPECT_NEAR(At(frame, 120, 20).r, 255, 1);
}

TEST_F(Renderer2DTest, RotationsTurnCounterClockwiseAboutTheirPivotAndNest) {
  // Its centre (100, 60) is 20 to the right of the pivot. A quarter turn moves that to (80, 40),
  // above the pivot because y grows downwards, and two nested ones add up to a half turn and (60,
  // 60).
  const PixelRect rightOfPivot{95, 55, 10, 10};  // pivot (80, 60)
  Begin();
  r2d().PushRotation({80, 60}, 90.0f);
  r2d().DrawRect(rightOfPivot, {1, 0, 0, 1});
  r2d().PushRotation({80, 60}, 90.0f);
  r2d().DrawRect(rightOfPivot, {0, 1, 0, 1});
  r2d().PopRotation();
  r2d().PopRotation();
  r2d().DrawRect(rightOfPivot, {0, 0, 1, 1});
  r2d().End();
  const Image frame = Frame();
  EXPECT_LE(Diff(At(frame, 80, 40), {255, 0, 0, 255}), 2) << "a quarter turn: above the pivot";
  EXPECT_LE(Diff(At(frame, 60, 60), {0, 255, 0, 255}), 2) << "two nested: left of it";
  EXPECT_LE(Diff(At(frame, 100, 60), {0, 0, 255, 255}), 2) << "popped: upright again";

  // The shape itself turns: an upright bar lies flat after a quarter turn about its centre.
  Begin();
  r2d().PushRotation({30, 90}, -90.0f);
  r2d().DrawRect({28, 75, 4, 30}, {1, 1, 1, 1});
  r2d().PopRotation();
  r2d().End();
  // The 4 x 30 bar around (30, 90) becomes 30 x 4, which is 120 pixels starting at (15, 88). The
  // lower limit of 100 leaves room for soft edges.
  const Ink ink = CountInk(Frame(), {15, 88, 30, 4});
  EXPECT_GT(ink.inside, 100);
  EXPECT_EQ(ink.outside, 0);
}

// Quads with and without a fill share a batch and a draw; each keeps its own shape, also
// when the fill arrives after the batch was flushed for a new texture.
TEST_F(Renderer2DTest, FilledAndPlainQuadsInOneBatchEachKeepTheirShape) {
  Image a(4, 4, {255, 0, 0, 255});
  Image b(4, 4, {0, 0, 255, 255});
  ImageStyle half;
  half.color = {0, 1, 0, 1};
  half.fillMethod = FillMethod::Horizontal;
  half.fillAmount = 0.5f;
  Begin();
  r2d().DrawRect({10, 10, 40, 20}, {1, 1, 1, 1});
  r2d().DrawImage({10, 40, 40, 20}, nullptr, half);
  r2d().DrawImage({60, 10, 20, 20}, &a);
  ImageStyle halfImage = half;
  halfImage.color = {1, 1, 1, 1};
  // A new texture: the batch is drawn and begins again with this filled image.
  r2d().DrawImage({90, 40, 40, 20}, &b, halfImage);
  r2d().DrawRect({90, 70, 40, 20}, {1, 1, 1, 1});
  r2d().End();
  // The background, the plain rectangle, the half fill and image a share the first draw. Image b
  // starts the second, which the last rectangle joins.
  EXPECT_EQ(r2d().LastFrameStats().drawCalls, 2);
  const Image frame = Frame();
  EXPECT_LE(Diff(At(frame, 45, 20), {255, 255, 255, 255}), 1) << "plain rect whole";
  // This fill spans x 10 to 50 and stops at 30; the later one spans 90 to 130 and stops at 110.
  EXPECT_LE(Diff(At(frame, 15, 50), {0, 255, 0, 255}), 1) << "filled half";
  EXPECT_LE(Diff(At(frame, 45, 50), Bytes(kBackground)), 1) << "unfilled half";
  EXPECT_LE(Diff(At(frame, 95, 50), {0, 0, 255, 255}), 1) << "filled half after the flush";
  EXPECT_LE(Diff(At(frame, 125, 50), Bytes(kBackground)), 1) << "unfilled half after the flush";
  EXPECT_LE(Diff(At(frame, 125, 80), {255, 255, 255, 255}), 1) << "plain rect after it whole";
  EXPECT_LE(Diff(At(frame, 70, 20), {255, 0, 0, 255}), 1);
}

TEST_F(Renderer2DTest, DrawsAreBatched) {
  Image a(4, 4, {255, 0, 0, 255});
  Image b(4, 4, {0, 0, 255, 255});
  Begin();
  for (int i = 0; i < 50; ++i) r2d().DrawRect({static_cast<float>(i), 0, 2, 2}, {1, 1, 1, 1});
  r2d().DrawImage({0, 10, 10, 10}, &a);
  // A plain rectangle between two uses of the same image must not break the batch.
  r2d().DrawRect({20, 10, 10, 10}, {1, 1, 1, 1});
  r2d().DrawImage({40, 10, 10, 10}, &a);
  r2d().End();
  EXPECT_EQ(r2d().LastFrameStats().drawCalls, 1);
  // 50 small rectangles, two images, one more rectangle and the background from Begin().
  EXPECT_EQ(r2d().LastFrameStats().quads, 54);
  Begin();
  r2d().DrawImage({0, 10, 10, 10}, &a);
  r2d().DrawImage({20, 10, 10, 10}, &b);
  r2d().DrawImage({40, 10, 10, 10}, &a);
  r2d().End();
  // Going back to image a costs a third draw: calls are kept in order instead of being grouped by
  // texture, so that later quads stay on top of earlier ones.
  EXPECT_EQ(r2d().LastFrameStats().drawCalls, 3);
}

}  // namespace
}  // namespace tov::testing
