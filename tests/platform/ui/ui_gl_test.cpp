// The UI drawn on real GL (Mesa llvmpipe, offscreen), checked by its pixels.
#include <cmath>
#include <string>

#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "ui_gl_fixture.h"

namespace tov::testing {
namespace {

using ui::Canvas;
using ui::RectTransform;

const glm::vec4 kBlack(0, 0, 0, 1);
const glm::vec4 kOrange(1.0f, 0.56f, 0.24f, 1.0f);

class UiGlTest : public UiGlFixture {
 protected:
  void SetUp() override {
    UiGlFixture::SetUp();
    // A skip in the base SetUp returns from that function alone, so it is checked again here; the
    // canvas would still be null when Element uses it.
    if (IsSkipped()) return;
    // A black backdrop, so that anything drawn shows.
    backdrop = Element("backdrop");
    Place(backdrop, {0, 0, static_cast<float>(screen.x), static_cast<float>(screen.y)});
    backdrop->AddComponent<ui::Image>()->color = kBlack;
  }

  GameObject* Element(const std::string& name) {
    GameObject* go = CreateGameObject(name, canvas->transform());
    go->AddComponent<RectTransform>();
    return go;
  }
  // Places an element at a rect given in screen pixels.
  static void Place(GameObject* go, const PixelRect& r) {
    // The canvas multiplies its units by this factor, so dividing first makes the two cancel: at a
    // scale of 0.5, 100 px are passed as 200 units.
    const float s = Canvas::ScaleFactor();
    go->GetComponent<RectTransform>()->Place({0, 0}, {r.x / s, r.y / s}, {r.w / s, r.h / s});
  }

  GameObject* backdrop = nullptr;
};

// The right and bottom edges are left out, so a rect at 20 with a width of 100 holds the columns
// 20 to 119.
bool Inside(const PixelRect& r, int x, int y) {
  return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

TEST_F(UiGlTest, TextDrawsVisibleGlyphsWhereItsRectIs) {
  struct Case {
    const char* what;
    std::string text;
    PixelRect rect;
    ui::TextAnchor alignment;
  };
  // The last row has 0xFF, which cannot occur in UTF-8, and 0xC3, a lead byte with nothing after
  // it. Such text must still draw and stay in its rect.
  const Case cases[] = {
      {"top left", "Hi!", {6, 8, 70, 40}, ui::TextAnchor::UpperLeft},
      {"lower right", "Go", {70, 60, 80, 50}, ui::TextAnchor::LowerRight},
      {"ill-formed bytes", "A\xFF\xC3", {30, 30, 100, 50}, ui::TextAnchor::MiddleCenter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* go = Element("label");
    Place(go, c.rect);
    auto* label = go->AddComponent<ui::Text>();
    label->text = c.text;
    label->fontSize = 28.0f / Canvas::ScaleFactor();  // 28 px on screen
    label->alignment = c.alignment;
    label->color = {1, 1, 1, 1};
    const Image frame = Draw();
    int inside = 0, outside = 0, bright = 0;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const glm::ivec4 p = At(frame, x, y);
        if (Diff(p, Bytes(kBlack)) <= 8) continue;
        (Inside(c.rect, x, y) ? inside : outside)++;
        // Glyph edges blend with the black and come out darker, so the strong pixels are what
        // shows the label's white.
        bright += p.r > 200;
      }
    }
    EXPECT_GT(inside, 40) << "glyphs show in the rect";
    EXPECT_EQ(outside, 0) << "and nowhere else";
    EXPECT_GT(bright, 10) << "in the label's colour";
    // Hidden because the next label has another rect, and leftover glyphs would count as outside
    // it.
    go->SetActive(false);
  }
}

TEST_F(UiGlTest, AnImageAtHalfFillCoversHalfOfItsRect) {
  enum Half { Left, Right, Top, Bottom };
  struct Case {
    const char* what;
    FillMethod method;
    // What the number means depends on the method: 0 is the left for horizontal fills but the
    // bottom for vertical and radial ones.
    int origin;
    bool clockwise;
    Half covered;
  };
  // A clockwise sweep from the bottom goes up the left side, so half a turn covers the left half;
  // from the top it covers the right.
  const Case cases[] = {
      {"horizontal from the left", FillMethod::Horizontal, 0, true, Left},
      {"horizontal from the right", FillMethod::Horizontal, 1, true, Right},
      {"vertical from the bottom", FillMethod::Vertical, 0, true, Bottom},
      {"radial from the bottom, clockwise", FillMethod::Radial360, 0, true, Left},
      {"radial from the bottom, anticlockwise", FillMethod::Radial360, 0, false, Right},
      {"radial from the top, clockwise", FillMethod::Radial360, 2, true, Right},
  };
  const PixelRect rect{20, 20, 100, 60};
  GameObject* go = Element("bar");
  Place(go, rect);
  auto* image = go->AddComponent<ui::Image>();
  image->color = kOrange;
  image->fillAmount(0.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    image->fillMethod = c.method;
    image->fillOrigin = c.origin;
    image->fillClockwise = c.clockwise;
    const Image frame = Draw();
    int inHalf = 0, halfPixels = 0, inOther = 0, otherPixels = 0, outside = 0;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const bool orange = Diff(At(frame, x, y), Bytes(kOrange)) <= 8;
        if (!Inside(rect, x, y)) {
          outside += orange;
          continue;
        }
        // Taken at the pixel's centre as a fraction of the rect: column 68 gives (68.5 - 20) / 100
        // = 0.485.
        const float u = (static_cast<float>(x) + 0.5f - rect.x) / rect.w;
        const float v = (static_cast<float>(y) + 0.5f - rect.y) / rect.h;
        // Pixels on the dividing line may go either way.
        const float along = c.covered == Left || c.covered == Right ? u : v;
        const float pixel = c.covered == Left || c.covered == Right ? 1.0f / rect.w : 1.0f / rect.h;
        // For a left or right half this drops columns 69 and 70, whose centres at 0.495 and 0.505
        // lie within one pixel, 0.01, of the middle.
        if (std::abs(along - 0.5f) < pixel) continue;
        const bool inCovered = c.covered == Left    ? u < 0.5f
                               : c.covered == Right ? u > 0.5f
                               : c.covered == Top   ? v < 0.5f
                                                    : v > 0.5f;
        if (inCovered) {
          ++halfPixels;
          inHalf += orange;
        } else {
          ++otherPixels;
          inOther += orange;
        }
      }
    }
    // A left or right case counts 49 columns of 60 pixels on each side, or 2940, so at least 2881
    // must be orange here and at most 29 in the other half.
    EXPECT_GE(inHalf, halfPixels * 98 / 100) << "the filled half is covered";
    EXPECT_LE(inOther, otherPixels / 100) << "the other half is empty";
    EXPECT_EQ(outside, 0);
  }
}

TEST_F(UiGlTest, AnAttachedWindowDrawsTheUiOverTheWorldEveryFrame) {
  GameObject* go = Element("badge");
  const PixelRect rect{40, 30, 50, 40};
  auto* image = go->AddComponent<ui::Image>();
  image->color = kOrange;
  // No painter is set: attaching the window is all it takes, and the layout follows the
  // window's drawable size.
  ui::UiScreen::SetSize(1920, 1080);
  Graphics::Attach(&window(), &r3d(), &r2d());
  // This frame has to replace the 1920×1080 set above with the window's own size. Place must come
  // after it, since it divides by the scale factor in force when it is called.
  world.Step(1);
  EXPECT_EQ(ui::UiScreen::Size(), screen);
  Place(go, rect);
  backdrop->SetActive(false);  // show the sky
  world.Step(1);
  const Image frame = Frame();
  // The centre of the badge, at 40 + 25 and 30 + 20; the next point is one pixel in from its
  // top-left corner.
  EXPECT_LE(Diff(At(frame, 65, 50), Bytes(kOrange)), 2);
  EXPECT_LE(Diff(At(frame, 41, 31), Bytes(kOrange)), 2);
  const glm::ivec4 sky = At(frame, 5, 5);
  EXPECT_GT(sky.b, sky.r + 30) << "the world's sky around it";
  EXPECT_NE(ui::Painter(), nullptr);
  // Detaching here, ahead of TearDown, lets the test see the painter go.
  Graphics::Detach();
  EXPECT_EQ(ui::Painter(), nullptr) << "headless draws nothing";
}

}  // namespace
}  // namespace tov::testing
