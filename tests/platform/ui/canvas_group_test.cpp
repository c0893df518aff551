/*
 * Checks what the UI hands to a painter in a frame, and what Inspect reports about the same
 * objects. The fixture installs a recording painter and builds a panel with a CanvasGroup, a
 * translucent background and a title. Most tests change the scene, step the world so that a frame
 * is painted, and read the recorded draws, alpha pushes and turns. Positions in the draw list
 * matter: on the fixture's canvas the panel's two graphics come first and later siblings follow.
 * The Inspect tests read JSON replies instead, and one of them aims taps with the reported rect.
 */
#include <nlohmann/json.hpp>

#include "platform/ui/driver_hooks.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/input_field.h"
#include "ui_test_util.h"

namespace tov::ui::testing {
namespace {

class DrawTest : public UiTest {
 public:
  void SetUp() override {
    SetPainter(&painter);
    canvas = MakeCanvas();
    panel = CreateGameObject("panel", canvas->transform());
    panel->AddComponent<RectTransform>()->Stretch();
    group = panel->AddComponent<CanvasGroup>();
    MakeImage(panel, "background", {100, 100}, {400, 300})->color = {1, 1, 1, 0.8f};
    auto* title = MakeBox(panel, "title", {120, 120}, {300, 60})->AddComponent<Text>();
    title->text = "Paused";
    title->color = {0, 0, 0, 1};
  }
  // The painter is a member of the fixture, so the UI has to let go of its address before the
  // fixture is destroyed.
  void TearDown() override { SetPainter(nullptr); }

  int Count(const std::string& kind) const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& d : painter.draws) n += d.kind == kind;
    return n;
  }

  // Its draw list describes the latest frame: tests step several times and expect that frame's
  // entries, not a growing list.
  RecordingPainter painter;
  GameObject* canvas = nullptr;
  GameObject* panel = nullptr;
  CanvasGroup* group = nullptr;
};

TEST_F(DrawTest, DrawsEveryVisibleGraphicInHierarchyOrder) {
  MakeImage(canvas, "outside", {0, 0}, {50, 50});  // a later sibling of the panel: on top
  world.Step(1);
  ASSERT_EQ(painter.draws.size(), 3u);
  EXPECT_EQ(painter.draws[0].kind, "image");
  EXPECT_FLOAT_EQ(painter.draws[0].rect.x, 100);
  EXPECT_EQ(painter.draws[1].kind, "text");
  EXPECT_EQ(painter.draws[1].text, "Paused");
  EXPECT_FLOAT_EQ(painter.draws[2].rect.w, 50);
}

TEST_F(DrawTest, CanvasesDrawBySortOrder) {
  // The widths 11 and 22 identify the two extra images. The bottom canvas is created last yet must
  // draw first, then the fixture's two graphics, then the top canvas, which makes four draws.
  GameObject* top = MakeCanvas("top", 10);
  MakeImage(top, "topImage", {0, 0}, {11, 11});
  GameObject* bottom = MakeCanvas("bottom", -10);
  MakeImage(bottom, "bottomImage", {0, 0}, {22, 22});
  world.Step(1);
  ASSERT_EQ(painter.draws.size(), 4u);
  EXPECT_FLOAT_EQ(painter.draws.front().rect.w, 22);
  EXPECT_FLOAT_EQ(painter.draws.back().rect.w, 11);
}

TEST_F(DrawTest, GroupAlphaZeroHidesTheSubtree) {
  world.Step(1);
  EXPECT_EQ(Count("image") + Count("text"), 2);
  group->alpha(0.0f);
  world.Step(1);
  EXPECT_TRUE(painter.draws.empty());
  EXPECT_FLOAT_EQ(
      panel->transform()->Find("background")->gameObject()->GetComponent<Image>()->EffectiveAlpha(),
      0.0f);
  // A fade multiplies: half a group over a 0.8 image.
  group->alpha(0.5f);
  world.Step(1);
  EXPECT_EQ(Count("image") + Count("text"), 2);
  // The painter gets the group's factor once for the whole subtree, not once for each graphic.
  // EffectiveAlpha returns the product instead: 0.5 × 0.8 = 0.4.
  EXPECT_EQ(painter.alphaPushes, std::vector<float>{0.5f});
  EXPECT_EQ(painter.alphaDepth, 0) << "every push popped";
  EXPECT_NEAR(
      panel->transform()->Find("background")->gameObject()->GetComponent<Image>()->EffectiveAlpha(),
      0.4f, 1e-6f);
  // Nested groups multiply too.
  GameObject* inner = CreateGameObject("inner", panel->transform());
  // The outer group is still at 0.5, so an opaque image in here ends at 0.5 × 0.5 = 0.25, and the
  // two groups reach the painter as two nested pushes.
  inner->AddComponent<CanvasGroup>()->alpha(0.5f);
  Image* deep = MakeImage(inner, "deep", {0, 0}, {10, 10});
  EXPECT_NEAR(deep->EffectiveAlpha(), 0.25f, 1e-6f);
  world.Step(1);
  EXPECT_EQ(painter.maxAlphaDepth, 2);
}

TEST_F(DrawTest, AlphaIsClampedToZeroAndOne) {
  group->alpha(1.7f);
  EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
  group->alpha(-0.3f);
  EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
}

TEST_F(DrawTest, HiddenOrEmptyThingsAreNotDrawn) {
  // Four separate reasons to skip a graphic follow: a zero fill, a disabled component, a fully
  // transparent colour and an inactive object.
  Image* bar = MakeImage(canvas, "bar", {0, 500}, {200, 20});
  bar->fillMethod = FillMethod::Horizontal;
  bar->fillAmount(0.0f);
  Image* off = MakeImage(canvas, "off", {0, 600}, {200, 20});
  off->enabled(false);
  MakeImage(canvas, "clear", {0, 700}, {200, 20})->color = {1, 1, 1, 0};
  GameObject* hidden = MakeBox(canvas, "hidden", {0, 800}, {10, 10});
  hidden->AddComponent<Image>();
  hidden->SetActive(false);
  world.Step(1);
  EXPECT_EQ(painter.draws.size(), 2u) << "only the panel's two graphics";
  // Once filled, the bar is the last draw although other siblings come after it, because those are
  // still skipped.
  bar->fillAmount(0.3f);
  world.Step(1);
  ASSERT_EQ(painter.draws.size(), 3u);
  EXPECT_FLOAT_EQ(painter.draws.back().fillAmount, 0.3f);
}

TEST_F(DrawTest, TextSizeFollowsCanvasAndLocalScale) {
  Text* title = panel->transform()->Find("title")->gameObject()->GetComponent<Text>();
  title->fontSize = 60;
  // The canvas scale becomes 720 / 1080 = 2/3, so size 60 draws at 40 px; halving the panel's own
  // scale below brings it to 20. The title is draws[1] because the background comes first.
  UiScreen::SetSize(1280, 720);
  world.Step(1);
  ASSERT_EQ(Count("text"), 1);
  EXPECT_NEAR(painter.draws[1].sizePx, 40.0f, 1e-4f);
  panel->transform()->localScale({0.5f, 0.5f, 1});
  world.Step(1);
  EXPECT_NEAR(painter.draws[1].sizePx, 20.0f, 1e-4f);
  EXPECT_NEAR(painter.draws[1].rect.w, 100.0f, 1e-3f) << "300 reference px × 2/3 × 0.5";
}

// A prize wheel turns about its z axis: it and everything on it draw turned about its
// pivot, while its rect and its later siblings stay upright.
TEST_F(DrawTest, TurnAboutZDrawsTheSubtreeTurnedAboutThePivot) {
  Image* wheel = MakeImage(canvas, "wheel", {600, 200}, {200, 200});  // pivot: top-left
  MakeImage(wheel->gameObject(), "segment", {10, 10}, {50, 50});
  MakeImage(canvas, "pointer", {690, 180}, {20, 40});
  struct Case {
    glm::vec3 euler;
    // Expected number of recorded turns, which is also the nesting depth at which the wheel and
    // its segment are drawn.
    int turns;
    float degrees;
  };
  // 350 degrees must arrive as -10, the same turn the short way round. With no turn about z the
  // painter gets no turn at all, rather than one of 0 degrees.
  const Case cases[] = {
      {{0, 0, 30}, 1, 30.0f},
      {{0, 0, 350}, 1, -10.0f},
      {{0, 180, 0}, 0, 0.0f},  // a turn about another axis does not turn the drawing
      {{0, 0, 0}, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.euler.y + c.euler.z);
    wheel->transform()->localRotation(EulerToQuat(c.euler));
    world.Step(1);
    // The order is background, title, wheel, segment, pointer, hence the indices 2, 3 and 4 below.
    ASSERT_EQ(painter.draws.size(), 5u);
    ASSERT_EQ(static_cast<int>(painter.turns.size()), c.turns);
    if (c.turns == 1) {
      EXPECT_NEAR(painter.turns[0].degrees, c.degrees, 1e-3f);
      EXPECT_NEAR(painter.turns[0].pivot.x, 600.0f, 1e-3f);
      EXPECT_NEAR(painter.turns[0].pivot.y, 200.0f, 1e-3f);
    }
    EXPECT_EQ(painter.draws[2].turnDepth, c.turns) << "the wheel";
    EXPECT_EQ(painter.draws[3].turnDepth, c.turns) << "a segment on it";
    EXPECT_EQ(painter.draws[4].turnDepth, 0) << "the pointer beside it";
    // Back at zero after the frame: a turn left open would tilt whatever is drawn next.
    EXPECT_EQ(painter.turnDepth, 0);
    EXPECT_FLOAT_EQ(wheel->ScreenRect().x, 600.0f);
  }
}

TEST_F(DrawTest, NothingIsDrawnWithoutAPainterButRectsStillCompute) {
  SetPainter(nullptr);
  world.Step(2);
  EXPECT_EQ(painter.frames, 0);
  // The rect comes from the layout, not from a painted frame, so it can be read while nothing
  // draws.
  const PixelRect r =
      panel->transform()->Find("background")->gameObject()->GetComponent<Image>()->ScreenRect();
  EXPECT_FLOAT_EQ(r.x, 100);
}

TEST_F(DrawTest, DisabledButtonIsTintedWithItsDisabledColour) {
  Button* b = MakeButton(canvas, "b", {900, 900}, {100, 50});
  // The odd alpha makes the disabled tint recognisable in the last draw, which belongs to this
  // button as the newest sibling. One step is enough each way, so the tint does not fade over
  // several frames.
  b->colors.disabled = {1, 1, 1, 0.25f};
  b->interactable = false;
  world.Step(1);
  EXPECT_FLOAT_EQ(painter.draws.back().color.a, 0.25f);
  b->interactable = true;
  world.Step(1);
  EXPECT_FLOAT_EQ(painter.draws.back().color.a, 1.0f);
}

TEST_F(DrawTest, InspectReportsTheUiFields) {
  using nlohmann::json;
  Image* fill = MakeImage(canvas, "coinsProgress", {0, 0}, {10, 10});
  fill->fillAmount(0.75f);
  Button* pause = MakeButton(canvas, "PauseGame(true)", {0, 0}, {10, 10});
  pause->interactable = false;
  GameObject* field = MakeBox(canvas, "inputField", {0, 0}, {10, 10});
  field->AddComponent<InputField>()->SetTextWithoutNotify("Sam");
  GameObject* drop = MakeBox(canvas, "dropDown", {0, 0}, {10, 10});
  auto* d = drop->AddComponent<Dropdown>();
  d->options = {"Easy", "Medium", "Hard"};
  d->SetValueWithoutNotify(2);
  group->alpha(0.25f);

  // Reading a missing key from these objects yields null, which equals none of the expected values
  // and makes get<float> throw, so a field that is not reported fails the test.
  json a, b, c, e, g, label;
  Inspect(*fill->gameObject(), a);
  EXPECT_FLOAT_EQ(a["fillAmount"].get<float>(), 0.75f);
  Inspect(*pause->gameObject(), b);
  EXPECT_EQ(b["interactable"], false);
  Inspect(*field, c);
  EXPECT_EQ(c["text"], "Sam");
  Inspect(*drop, e);
  EXPECT_EQ(e["value"], 2);
  Inspect(*panel, g);
  EXPECT_FLOAT_EQ(g["alpha"].get<float>(), 0.25f);
  // The text belongs to a child; a reply describes the object's own components.
  EXPECT_FALSE(g.contains("text"));
  Inspect(*panel->transform()->Find("title")->gameObject(), label);
  EXPECT_EQ(label["text"], "Paused");
}

TEST_F(DrawTest, InspectedTextWithIllFormedBytesStillMakesAReply) {
  auto* title = panel->transform()->Find("title")->gameObject()->GetComponent<Text>();
  title->text = "A\xFF\xC3";  // a stray byte and a cut-off sequence
  nlohmann::json reply;
  Inspect(*title->gameObject(), reply);
  std::string line;
  // By default dump throws on ill-formed UTF-8, so the text has to be repaired before it enters
  // the reply. Each bad byte turns into EF BF BD, the encoding of U+FFFD.
  ASSERT_NO_THROW(line = reply.dump());
  EXPECT_EQ(reply["text"], "A\xEF\xBF\xBD\xEF\xBF\xBD");
}

// A touch sent from outside (a browser test) has only the reply to aim with: the rect must be
// in screen pixels with the canvas scale and every ancestor's scale applied, and a press at
// its centre must reach the control.
TEST_F(DrawTest, ScreenRectIsWhereAPressAtItsCentreLands) {
  UiScreen::SetSize(1280, 720);  // canvas scale 2/3
  GameObject* popped = MakeBox(canvas, "popped", {300, 150}, {600, 300});
  popped->transform()->localScale({2, 2, 1});  // about its pivot, the top-left (300, 150)
  struct Case {
    GameObject* parent;
    glm::vec2 pos, size;
    float x, y, w, h;  // expected screen rect
  };
  // Under the canvas, (30, 60) × 2/3 = (20, 40). The popped box starts at (300, 150) × 2/3 = (200,
  // 100) and its children scale by 2 × 2/3 = 4/3, so a side of 150 becomes 200 and the offset
  // (450, 150) becomes (600, 200), which lands at (800, 300).
  const Case cases[] = {
      {canvas, {30, 60}, {300, 90}, 20, 40, 200, 60},
      {popped, {0, 0}, {150, 150}, 200, 100, 200, 200},
      {popped, {450, 150}, {150, 150}, 800, 300, 200, 200},
  };
  for (const Case& c : cases) {
    // The button keeps the address of this local, so it is destroyed before the iteration ends.
    int clicks = 0;
    Button* button = MakeButton(c.parent, "target", c.pos, c.size, &clicks);
    nlohmann::json reply;
    Inspect(*button->gameObject(), reply);
    ASSERT_TRUE(reply.contains("screenRect"));
    const auto r = reply["screenRect"].get<std::vector<float>>();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_NEAR(r[0], c.x, 1e-3f);
    EXPECT_NEAR(r[1], c.y, 1e-3f);
    EXPECT_NEAR(r[2], c.w, 1e-3f);
    EXPECT_NEAR(r[3], c.h, 1e-3f);
    Tap({r[0] + r[2] * 0.5f, r[1] + r[3] * 0.5f});
    EXPECT_EQ(clicks, 1) << "a press at the reported centre of a button at " << c.pos.x << ","
                         << c.pos.y;
    Destroy(button->gameObject());
    world.Step(1);
  }
  GameObject* loose = CreateGameObject("world object");
  nlohmann::json reply;
  Inspect(*loose, reply);
  EXPECT_FALSE(reply.contains("screenRect")) << "only things under a canvas are on screen";
}

}  // namespace
}  // namespace tov::ui::testing
