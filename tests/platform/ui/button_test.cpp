/*
 * Exercises how a button turns pointer input into clicks, selection and tint. The fixture puts one
 * labelled button on a canvas and hands its click counter to MakeButton. Tests then send raw
 * pointer events and step the world, use Tap, or go through Press and the ui::Click driver hook.
 * Results are read from the counter, from the event system's current selection and from the
 * button's pressed state. Groups, covering panels, sibling order and canvas order decide which
 * control a point reaches.
 */
#include "platform/ui/driver_hooks.h"
#include "ui_test_util.h"

namespace tov::ui::testing {
namespace {

class ButtonTest : public UiTest {
 public:
  void SetUp() override {
    canvas = MakeCanvas();
    // In canvas units the button spans x 100 to 400 and y 100 to 220. MakeButton registers the
    // counter as a scene listener, which is why it still counts after RemoveAllListeners and in a
    // clone.
    button = MakeButton(canvas, "PlayButton", {100, 100}, {300, 120}, &clicks);
    label = CreateGameObject("Text", button->transform());
    label->AddComponent<RectTransform>()->Stretch(8);
    label->AddComponent<Text>()->text = "Play";
  }
  GameObject* canvas = nullptr;
  Button* button = nullptr;
  GameObject* label = nullptr;
  int clicks = 0;
};

TEST_F(ButtonTest, ClickOnItsRectRunsListenersOnceAndSelectsIt) {
  // Selection is captured inside the listener, since a check after the tap could not tell whether
  // it was set before or after the listeners ran.
  GameObject* seenSelected = nullptr;
  button->onClick.AddListener(
      [&] { seenSelected = EventSystem::current()->currentSelectedGameObject(); });
  Tap(Center(button->gameObject()));
  EXPECT_EQ(clicks, 1);
  // Listeners already see the pressed control as the last selected one.
  EXPECT_EQ(seenSelected, button->gameObject());
  // Extra frames without input would expose a click that repeats.
  world.Step(3);
  EXPECT_EQ(clicks, 1) << "a click runs once";
  EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), button->gameObject())
      << "stays selected after the release";
  // A tap on empty space selects nothing.
  Tap({1500, 900});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), nullptr);
}

// Handlers that read the last selected control (a mode button's place among its siblings)
// must find the pressed button also when it is pressed from code.
TEST_F(ButtonTest, PressFromCodeSelectsTheButtonLikeAClick) {
  Button* other = MakeButton(canvas, "Other", {600, 100}, {300, 120});
  GameObject* seenSelected = nullptr;
  other->onClick.AddListener(
      [&] { seenSelected = EventSystem::current()->currentSelectedGameObject(); });
  Tap(Center(button->gameObject()));
  ASSERT_EQ(EventSystem::current()->currentSelectedGameObject(), button->gameObject());
  // No pointer touches Other, and the first button is selected at this point, so the selection can
  // only move through Press itself.
  EXPECT_TRUE(other->Press());
  EXPECT_EQ(seenSelected, other->gameObject());
  EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), other->gameObject());
  button->interactable = false;
  // A refused press returns false and leaves the counter and the selection as they were, still on
  // Other.
  EXPECT_FALSE(button->Press());
  EXPECT_EQ(clicks, 1) << "only the tap";
  EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), other->gameObject());
}

TEST_F(ButtonTest, ClickNeedsPressAndReleaseOnTheSameButton) {
  int otherClicks = 0;
  Button* other = MakeButton(canvas, "Other", {600, 100}, {300, 120}, &otherClicks);
  Input::PointerDown(0, Center(button->gameObject()));
  world.Step(1);
  EXPECT_TRUE(button->IsPressed());
  EXPECT_EQ(button->CurrentTint(), button->colors.pressed) << "pressed tint while held";
  // The move and the release are handled in the same frame, away from the pressed button. Neither
  // button is clicked: the first got no release on it, the second no press.
  Input::PointerMove(0, Center(other->gameObject()));
  Input::PointerUp(0, Center(other->gameObject()));
  world.Step(1);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(otherClicks, 0);
  EXPECT_FALSE(button->IsPressed());
  EXPECT_EQ(button->CurrentTint(), button->colors.normal);
  // A tap on the label (not a raycast target) goes to the button under it.
  const PixelRect lr = label->GetComponent<Text>()->ScreenRect();
  Tap({lr.x + 5, lr.y + 5});
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, BlockedClicksDoNothing) {
  struct Case {
    const char* what;
    // A plain function pointer accepts only lambdas without captures, so each case reaches the
    // fixture through its parameter.
    void (*block)(ButtonTest&);
  };
  const Case cases[] = {
      {"not interactable", [](ButtonTest& t) { t.button->interactable = false; }},
      {"under a group that is not interactable",
       [](ButtonTest& t) {
         GameObject* group = CreateGameObject("group", t.canvas->transform());
         group->AddComponent<RectTransform>()->Stretch();
         group->AddComponent<CanvasGroup>()->interactable = false;
         t.button->transform()->SetParent(group->transform(), false);
       }},
      {"covered by a blocking panel",
       [](ButtonTest& t) {
         GameObject* panel = CreateGameObject("panel", t.canvas->transform());
         panel->AddComponent<RectTransform>()->Stretch();
         panel->AddComponent<CanvasGroup>();
         panel->AddComponent<Image>()->color = {0, 0, 0, 0.5f};
       }},
      {"covered by a canvas sorted on top",
       [](ButtonTest& t) {
         GameObject* top = t.MakeCanvas("Top", 5);
         t.MakeImage(top, "cover", {0, 0}, {1920, 1080});
         // Created later but sorted below: must not matter.
         GameObject* below = t.MakeCanvas("Below", -5);
         t.MakeImage(below, "under", {0, 0}, {1920, 1080});
       }},
      {"hidden", [](ButtonTest& t) { t.button->gameObject()->SetActive(false); }},
      {"its parent hidden", [](ButtonTest& t) { t.canvas->SetActive(false); }},
      {"disabled component", [](ButtonTest& t) { t.button->enabled(false); }},
  };
  for (const Case& c : cases) {
    // Each case needs an untouched scene, so the world is reset and SetUp is called again by hand,
    // which replaces the canvas, button and label pointers left from the case before. The screen
    // size is given here because this SetUp does not set it.
    World::Reset();
    UiScreen::SetSize(1920, 1080);
    clicks = 0;
    SetUp();
    // Measured before the block is applied, since a case may hide or re-parent the button.
    const glm::vec2 centre = Center(button->gameObject());
    c.block(*this);
    Tap(centre);
    EXPECT_EQ(clicks, 0) << c.what;
    // Compared with the button rather than with null: the test leaves open whether a covering
    // element takes the selection.
    EXPECT_NE(EventSystem::current()->currentSelectedGameObject(), button->gameObject()) << c.what;
    EXPECT_FALSE(ui::Click(*button->gameObject())) << c.what;
    EXPECT_EQ(clicks, 0) << c.what << " (driver click)";
  }
}

TEST_F(ButtonTest, PanelThatLetsPointersThroughDoesNotBlock) {
  // A toast-like overlay: drawn on top, but its group neither blocks nor is interactable.
  GameObject* toast = CreateGameObject("toast", canvas->transform());
  toast->AddComponent<RectTransform>()->Stretch();
  auto* group = toast->AddComponent<CanvasGroup>();
  // Between the two taps only this flag changes. Alpha stays 0 and interactable stays false, so
  // the different results come from blocksRaycasts alone.
  group->blocksRaycasts = false;
  group->interactable = false;
  group->alpha(0.0f);
  toast->AddComponent<Image>();
  Tap(Center(button->gameObject()));
  EXPECT_EQ(clicks, 1);
  // Once it blocks, the same tap is stopped.
  group->blocksRaycasts = true;
  Tap(Center(button->gameObject()));
  EXPECT_EQ(clicks, 1) << "an invisible blocking panel still catches the tap";
}

TEST_F(ButtonTest, LaterSiblingIsOnTop) {
  int topClicks = 0;
  // Top overlaps the first button in x 150 to 400 and y 120 to 220.
  Button* top = MakeButton(canvas, "Top", {150, 120}, {300, 120}, &topClicks);
  Tap({200, 150});  // inside both
  EXPECT_EQ(topClicks, 1);
  EXPECT_EQ(clicks, 0);
  // Moving Top to first place puts the older button over it, so the same point now clicks the
  // other one: sibling order counts, not creation order.
  top->transform()->SetAsFirstSibling();
  Tap({200, 150});
  EXPECT_EQ(topClicks, 1);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, RemoveAllListenersKeepsSceneListeners) {
  int runtime = 0;
  button->onClick.AddListener([&] { ++runtime; });
  button->onClick.AddListener([&] { ++runtime; });
  EXPECT_TRUE(ui::Click(*button->gameObject()));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(runtime, 2);
  button->onClick.RemoveAllListeners();
  // ListenerCount leaves scene listeners out: it drops to 0 while the counter from MakeButton is
  // still there.
  EXPECT_EQ(button->onClick.ListenerCount(), 0);
  EXPECT_EQ(button->onClick.SceneListenerCount(), 1);
  EXPECT_TRUE(ui::Click(*button->gameObject()));
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(runtime, 2);
}

TEST_F(ButtonTest, ListenersRunSceneFirstAndAThrowingOneDoesNotStopTheRest) {
  std::vector<std::string> order;
  // Added first but expected last, because scene listeners run before runtime ones. The throwing
  // listener stands ahead of "scene", so both entries appear only if the exception is caught for
  // that listener alone; its message goes to the debug log.
  button->onClick.AddListener([&] { order.push_back("runtime"); });
  button->onClick.AddSceneListener([&] { throw std::runtime_error("broken handler"); });
  button->onClick.AddSceneListener([&] { order.push_back("scene"); });
  EXPECT_TRUE(ui::Click(*button->gameObject()));
  EXPECT_EQ(order, (std::vector<std::string>{"scene", "runtime"}));
  EXPECT_TRUE(Debug::Contains("broken handler"));
}

TEST_F(ButtonTest, ClonedButtonKeepsSceneListenersOnly) {
  int runtime = 0;
  button->onClick.AddListener([&] { ++runtime; });
  GameObject* copy = Instantiate(button->gameObject(), canvas->transform());
  // Moved off the original's rect so that the press lands on the copy alone. The copied scene
  // listener still raises the fixture's counter.
  copy->GetComponent<RectTransform>()->anchoredPosition = {900, 600};
  EXPECT_TRUE(ui::Click(*copy));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(runtime, 0);
}

TEST_F(ButtonTest, DriverClickOnALabelCountsForItsButton) {
  EXPECT_TRUE(ui::Click(*label));
  EXPECT_EQ(clicks, 1);
  // But not an unrelated element that merely lies under the button's rect.
  GameObject* behind = MakeBox(canvas, "behind", {100, 100}, {300, 120});
  behind->AddComponent<Image>();
  behind->transform()->SetAsFirstSibling();
  // The result tells whether the given element took the click, not whether anything did: this
  // press raises the counter to 2 and still returns false.
  EXPECT_FALSE(ui::Click(*behind));
  EXPECT_EQ(clicks, 2) << "the press went to the button on top";
}

TEST_F(ButtonTest, TwoFingersPressTwoButtonsIndependently) {
  int otherClicks = 0;
  Button* other = MakeButton(canvas, "Other", {600, 100}, {300, 120}, &otherClicks);
  // Each pointer id keeps its own press. Lifting 4 clicks Other while 3 is still holding the first
  // button, which gets its click only on its own release.
  Input::PointerDown(3, Center(button->gameObject()));
  Input::PointerDown(4, Center(other->gameObject()));
  world.Step(1);
  EXPECT_TRUE(button->IsPressed());
  EXPECT_TRUE(other->IsPressed());
  EXPECT_TRUE(EventSystem::current()->IsPointerOverUI(3));
  Input::PointerUp(4, Center(other->gameObject()));
  world.Step(1);
  EXPECT_EQ(otherClicks, 1);
  EXPECT_EQ(clicks, 0);
  Input::PointerUp(3, Center(button->gameObject()));
  world.Step(1);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(EventSystem::current()->IsPointerOverUI(3)) << "a lifted finger is over nothing";
}

TEST_F(ButtonTest, MouseHoverTellsWhetherThePointerIsOverTheUi) {
  Input::PointerMove(Input::kMousePointer, Center(button->gameObject()));
  world.Step(1);
  EXPECT_TRUE(EventSystem::current()->IsPointerOverUI(Input::kMousePointer));
  // This point is off the button with nothing drawn there; the bare canvas does not count as UI.
  Input::PointerMove(Input::kMousePointer, {1800, 1000});
  world.Step(1);
  EXPECT_FALSE(EventSystem::current()->IsPointerOverUI(Input::kMousePointer));
}

}  // namespace
}  // namespace tov::ui::testing
