/*
 * Checks that a key bound to a button clicks it once per press, provided the button is shown and
 * interactable and no text field is being edited. It also checks the key hint, which shows or
 * hides with the kind of input that came last. Events fed to Input take effect in a world step,
 * and a counter bound to the button records the clicks.
 */
#include "platform/ui/key_shortcut.h"

#include "platform/ui/input_field.h"
#include "platform/ui/theme.h"
#include "ui_test_util.h"

namespace tov::ui::testing {
namespace {

class KeyShortcutTest : public UiTest {};

TEST_F(KeyShortcutTest, TheKeyPressesAShownInteractableButtonOncePerPress) {
  GameObject* canvas = MakeCanvas();
  int clicks = 0;
  Button* button = MakeButton(canvas, "shiftButton", {100, 100}, {200, 200}, &clicks);
  button->gameObject()->AddComponent<KeyShortcut>()->key = std::string("e");
  InputField* field = theme::MakeInputField(canvas->transform(), "field", "",
                                            theme::Place::At({0, 0}, {700, 100}, {400, 100}));
  world.Step(1);

  Input::KeyDown("e");
  world.Step(5);  // held down: one press
  Input::KeyUp("e");
  world.Step(1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), button->gameObject());

  // Each row breaks one of the three conditions and leaves the other two met, so an extra click
  // points to that condition.
  struct Case {
    const char* what;
    bool shown, interactable, typing;
  };
  for (const Case c :
       {Case{"hidden", false, true, false}, Case{"not interactable", true, false, false},
        Case{"typing into a field", true, true, true}}) {
    SCOPED_TRACE(c.what);
    button->gameObject()->SetActive(c.shown);
    button->interactable = c.interactable;
    if (c.typing) field->ActivateInputField();
    world.Step(1);
    Input::KeyDown("e");
    Input::KeyUp("e");
    world.Step(2);
    EXPECT_EQ(clicks, 1);
    // Runs for the rows that never started typing as well, so that editing cannot carry over into
    // what follows.
    field->DeactivateInputField();
  }
  button->gameObject()->SetActive(true);
  button->interactable = true;
  world.Step(1);
  // The same tap now counts, which shows that the rows above were stopped by their conditions and
  // not by a shortcut that had quit working.
  Input::KeyDown("e");
  Input::KeyUp("e");
  world.Step(2);
  EXPECT_EQ(clicks, 2);
}

// The key named under a button means something only to a player with a keyboard.
TEST_F(KeyShortcutTest, TheKeyHintHidesAfterATouchAndComesBackWithAKeyOrTheMouse) {
  GameObject* canvas = MakeCanvas();
  int clicks = 0;
  Button* button = MakeButton(canvas, "JumpButtonClick", {100, 100}, {200, 200}, &clicks);
  GameObject* hint = MakeBox(button->gameObject(), "Key", {0, 200}, {200, 40});
  auto* shortcut = button->gameObject()->AddComponent<KeyShortcut>();
  shortcut->key = "space";
  shortcut->hint = hint;
  world.Step(1);
  EXPECT_TRUE(hint->activeInHierarchy()) << "a desktop starts with its keys";

  // Away from the button, so that the touches and mouse clicks fed here do not add to its click
  // count.
  const glm::vec2 elsewhere{1500, 800};
  struct Case {
    const char* what;
    void (*feed)(glm::vec2);
    bool shown;
  };
  // The rows run in order, each from the state the last one left. Moving the mouse or lifting a
  // key changes nothing; a press decides, and of two presses in one frame the later wins.
  const Case cases[] = {
      {"a finger down and up",
       [](glm::vec2 p) {
         Input::PointerDown(0, p);
         Input::PointerUp(0, p);
       },
       false},
      {"the mouse moving by", [](glm::vec2 p) { Input::PointerMove(Input::kMousePointer, p); },
       false},
      {"a key going up", [](glm::vec2) { Input::KeyUp("w"); }, false},
      {"a key press",
       [](glm::vec2) {
         Input::KeyDown("w");
         Input::KeyUp("w");
       },
       true},
      {"a second finger, held", [](glm::vec2 p) { Input::PointerDown(5, p); }, false},
      {"the second finger lifted", [](glm::vec2 p) { Input::PointerUp(5, p); }, false},
      {"a mouse click",
       [](glm::vec2 p) {
         Input::PointerDown(Input::kMousePointer, p);
         Input::PointerUp(Input::kMousePointer, p);
       },
       true},
      {"a finger then a key in one frame",
       [](glm::vec2 p) {
         Input::PointerDown(1, p);
         Input::PointerUp(1, p);
         Input::KeyDown("a");
         Input::KeyUp("a");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.feed(elsewhere);
    world.Step(1);
    EXPECT_EQ(Input::LastInputWasTouch(), !c.shown);
    EXPECT_EQ(hint->activeInHierarchy(), c.shown);
    EXPECT_TRUE(button->gameObject()->activeInHierarchy());
  }

  // Its key still presses the button while the hint is hidden.
  Tap(elsewhere);
  ASSERT_FALSE(hint->activeSelf());
  Input::KeyDown("space");
  Input::KeyUp("space");
  world.Step(2);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(hint->activeSelf());

  // A button that comes up on a touch-only screen never shows its key, not even for a frame.
  button->gameObject()->SetActive(false);
  // Set while the button is inactive, with the hint last left showing. No frame runs after the
  // activation, so the hint must already be hidden when SetActive returns.
  Input::SetLastInputWasTouch(true);
  button->gameObject()->SetActive(true);
  EXPECT_FALSE(hint->activeSelf());
}

}  // namespace
}  // namespace tov::ui::testing
