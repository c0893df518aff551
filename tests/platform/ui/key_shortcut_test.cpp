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
    field->DeactivateInputField();
  }
  button->gameObject()->SetActive(true);
  button->interactable = true;
  world.Step(1);
  Input::KeyDown("e");
  Input::KeyUp("e");
  world.Step(2);
  EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace tov::ui::testing
