/*
 * Checks how rects are placed: an element's anchors, pivot, position and size are resolved in its
 * parent's rect, up to the canvas, and then scaled to screen pixels. The tests build small trees
 * and compare ScreenRect with values worked out by hand. No world step runs here; a changed
 * position, scale or screen size shows in the next ScreenRect call. Coordinates start at the top
 * left with y down. The last test covers the limits of an image's fill amount.
 */
#include "ui_test_util.h"

namespace tov::ui::testing {
namespace {

// Failures are reported at the lines of this helper, so the text in what is needed to tell the
// cases apart. The margin of 0.01 px absorbs rounded expectations such as 326.67.
void ExpectRect(const PixelRect& r, float x, float y, float w, float h, const std::string& what) {
  EXPECT_NEAR(r.x, x, 0.01f) << what;
  EXPECT_NEAR(r.y, y, 0.01f) << what;
  EXPECT_NEAR(r.w, w, 0.01f) << what;
  EXPECT_NEAR(r.h, h, 0.01f) << what;
}

struct LayoutCase {
  const char* what;
  // Anchors are fractions of the parent's rect, the pivot a fraction of the element's own.
  // sizeDelta is added to the span between the anchors, so it is the plain size when they coincide
  // and may be negative when they are apart.
  glm::vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
  PixelRect expected;  // on a 1920×1080 screen
};

class RectLayoutTest : public UiTest {};

TEST_F(RectLayoutTest, AnchorsPivotAndSizePlaceTheRect) {
  // Take the top bar: its anchors span 1920×0, so its size is 1920 - 40 by 0 + 80. The pivot lies
  // halfway along the span at x = 960, and half of 1880 to the left of that gives x = 20.
  const LayoutCase cases[] = {
      {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100}, {860, 490, 200, 100}},
      {"top-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
      {"bottom-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {1810, 1010, 100, 50}},
      {"stretched with an inset",
       {0, 0},
       {1, 1},
       {.5f, .5f},
       {0, 0},
       {-20, -20},
       {10, 10, 1900, 1060}},
      {"top bar", {0, 0}, {1, 0}, {.5f, 0}, {0, 30}, {-40, 80}, {20, 30, 1880, 80}},
      {"centre anchor, corner pivot",
       {.5f, .5f},
       {.5f, .5f},
       {0, 0},
       {0, 0},
       {100, 100},
       {960, 540, 100, 100}},
      {"y down moves down", {.5f, 0}, {.5f, 0}, {.5f, 0}, {0, 100}, {60, 40}, {930, 100, 60, 40}},
  };
  GameObject* canvas = MakeCanvas();
  for (const LayoutCase& c : cases) {
    GameObject* go = CreateGameObject(c.what, canvas->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->anchoredPosition = c.position;
    rt->sizeDelta = c.sizeDelta;
    ExpectRect(rt->ScreenRect(), c.expected.x, c.expected.y, c.expected.w, c.expected.h, c.what);
  }
}

TEST_F(RectLayoutTest, ChildIsLaidOutInItsParentsRect) {
  GameObject* canvas = MakeCanvas();
  GameObject* parent = MakeBox(canvas, "parent", {100, 100}, {400, 300});
  GameObject* child = CreateGameObject("child", parent->transform());
  child->AddComponent<RectTransform>()->Place({.5f, .5f}, {0, 0}, {50, 50});
  // The parent's centre is (300, 250), and taking half of 50 off each axis gives (275, 225).
  ExpectRect(child->GetComponent<RectTransform>()->ScreenRect(), 275, 225, 50, 50,
             "centred in parent");
  // Moving the parent carries the child.
  parent->GetComponent<RectTransform>()->anchoredPosition = {300, 100};
  ExpectRect(child->GetComponent<RectTransform>()->ScreenRect(), 475, 225, 50, 50,
             "after the move");
  // An object without a RectTransform fills its parent.
  GameObject* plain = CreateGameObject("plain", parent->transform());
  ExpectRect(plain->AddComponent<Image>()->ScreenRect(), 300, 100, 400, 300, "no rect transform");
}

TEST_F(RectLayoutTest, CanvasScalesTheReferenceLayoutToFitTheScreen) {
  struct ScreenCase {
    glm::ivec2 screen;
    float scale;
    PixelRect centred;  // a 300×150 element in the middle
    PixelRect corner;   // a 300×150 element at (30, 60) from the top-left
    PixelRect right;    // a 100×100 element 20 px from the right edge, centred vertically
  };
  // The scale is the smaller of width / 1920 and height / 1080. On the portrait screen that is
  // 0.5625, and the element at the right edge starts at 1080 - (20 + 100) × 0.5625 = 1012.5.
  const ScreenCase cases[] = {
      {{1920, 1080}, 1.0f, {810, 465, 300, 150}, {30, 60, 300, 150}, {1800, 490, 100, 100}},
      {{1280, 720},
       2.0f / 3.0f,
       {540, 310, 200, 100},
       {20, 40, 200, 100},
       {1200, 326.67f, 66.67f, 66.67f}},
      // Wider than 16:9: the height decides and the canvas grows wider.
      {{2560, 1080}, 1.0f, {1130, 465, 300, 150}, {30, 60, 300, 150}, {2440, 490, 100, 100}},
      // Portrait: the width decides.
      {{1080, 1920},
       0.5625f,
       {455.625f, 917.8125f, 168.75f, 84.375f},
       {16.875f, 33.75f, 168.75f, 84.375f},
       {1012.5f, 931.875f, 56.25f, 56.25f}},
  };
  // The elements are made once and only the screen size changes between cases, so their rects must
  // follow it without a rebuild.
  GameObject* canvas = MakeCanvas();
  GameObject* centred = CreateGameObject("centred", canvas->transform());
  centred->AddComponent<RectTransform>()->Place({.5f, .5f}, {0, 0}, {300, 150});
  GameObject* corner = MakeBox(canvas, "corner", {30, 60}, {300, 150});
  GameObject* right = CreateGameObject("right", canvas->transform());
  right->AddComponent<RectTransform>()->Place({1, .5f}, {-20, 0}, {100, 100});
  for (const ScreenCase& c : cases) {
    UiScreen::SetSize(c.screen);
    const std::string what = std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y);
    EXPECT_NEAR(Canvas::ScaleFactor(), c.scale, 1e-5f) << what;
    const PixelRect r1 = centred->GetComponent<RectTransform>()->ScreenRect();
    ExpectRect(r1, c.centred.x, c.centred.y, c.centred.w, c.centred.h, what + " centred");
    const PixelRect r2 = corner->GetComponent<RectTransform>()->ScreenRect();
    ExpectRect(r2, c.corner.x, c.corner.y, c.corner.w, c.corner.h, what + " corner");
    const PixelRect r3 = right->GetComponent<RectTransform>()->ScreenRect();
    ExpectRect(r3, c.right.x, c.right.y, c.right.w, c.right.h, what + " right edge");
  }
}

TEST_F(RectLayoutTest, ScalingAPanelsFirstChildScalesItsWholeSubtreeAboutItsPivot) {
  GameObject* canvas = MakeCanvas();
  GameObject* panel = CreateGameObject("panel", canvas->transform());
  panel->AddComponent<RectTransform>()->Stretch();
  GameObject* content = CreateGameObject("content", panel->transform());
  content->AddComponent<RectTransform>()->Place({.5f, .5f}, {0, 0},
                                                {800, 600});              // 560,240 .. 1360,840
  GameObject* button = MakeBox(content, "button", {40, 40}, {200, 100});  // 600,280 unscaled
  GameObject* label = CreateGameObject("label", button->transform());
  label->AddComponent<RectTransform>()->Stretch(10);  // 610,290 180×80

  // Halving brings each edge halfway to the pivot at the content's centre: the left edge at 560
  // becomes 960 - 200 = 760, and the width of 800 becomes 400.
  content->transform()->localScale({0.5f, 0.5f, 1.0f});
  ExpectRect(content->GetComponent<RectTransform>()->ScreenRect(), 760, 390, 400, 300, "content");
  // (600,280) moves halfway to the content's pivot (960,540).
  ExpectRect(button->GetComponent<RectTransform>()->ScreenRect(), 780, 410, 100, 50, "button");
  ExpectRect(label->GetComponent<RectTransform>()->ScreenRect(), 785, 415, 90, 40, "label");
  // The layout itself is unchanged: only drawing and hits scale.
  const LayoutRect unscaled = button->GetComponent<RectTransform>()->LayoutRectInCanvas();
  EXPECT_NEAR(unscaled.pos.x, 600, 0.01f);
  EXPECT_NEAR(unscaled.size.x, 200, 0.01f);

  // The button's own scale works about its own pivot (its top-left) on top of the content's.
  button->transform()->localScale({2.0f, 2.0f, 1.0f});
  ExpectRect(button->GetComponent<RectTransform>()->ScreenRect(), 780, 410, 200, 100,
             "button scaled 2");
  // The label's inset of 10 in the button doubles to 20, which puts it at 620 in canvas units. The
  // content then halves its distance of 340 from the pivot to 170, hence 790.
  ExpectRect(label->GetComponent<RectTransform>()->ScreenRect(), 790, 420, 180, 80,
             "label under both");

  // At scale 0 (the start of a pop) the subtree is a point at the pivot.
  content->transform()->localScale({0.0f, 0.0f, 1.0f});
  const PixelRect gone = label->GetComponent<RectTransform>()->ScreenRect();
  EXPECT_FLOAT_EQ(gone.w, 0.0f);
  EXPECT_FLOAT_EQ(gone.h, 0.0f);
  EXPECT_NEAR(gone.x, 960, 0.01f);
}

TEST_F(RectLayoutTest, TransformLocalPositionOffsetsTheElement) {
  GameObject* canvas = MakeCanvas();
  GameObject* box = MakeBox(canvas, "box", {100, 100}, {50, 50});
  // The transform's offset is added on top of the anchored position: 100 + 15 and 100 + 25.
  box->transform()->localPosition({15, 25, 0});
  ExpectRect(box->GetComponent<RectTransform>()->ScreenRect(), 115, 125, 50, 50, "moved");
}

TEST_F(RectLayoutTest, ElementOutsideAnyCanvasHasNoRect) {
  // Created without a parent, so there is no canvas above it to resolve against. ScreenRect then
  // answers with a zero width, and LayoutOf reports it through its return value.
  GameObject* loose = CreateGameObject("loose");
  auto* rt = loose->AddComponent<RectTransform>();
  const PixelRect r = rt->ScreenRect();
  EXPECT_EQ(r.w, 0.0f);
  EXPECT_FALSE(LayoutOf(*loose, nullptr, nullptr));
}

TEST_F(RectLayoutTest, ImageFillAmountStaysWithinZeroAndOne) {
  GameObject* canvas = MakeCanvas();
  Image* image = MakeImage(canvas, "bar", {0, 0}, {10, 10});
  // Values past either end read back as that end, so 1.5 gives 1 and -2 gives 0.
  const std::pair<float, float> cases[] = {
      {0.25f, 0.25f}, {1.5f, 1.0f}, {-2.0f, 0.0f}, {2.0f / 3.0f, 2.0f / 3.0f}};
  for (const auto& [given, kept] : cases) {
    image->fillAmount(given);
    EXPECT_FLOAT_EQ(image->fillAmount(), kept) << given;
  }
}

}  // namespace
}  // namespace tov::ui::testing
