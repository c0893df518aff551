/*
 * Checks the life of an edit in a text field: focus by tap or by code, typed characters and keys,
 * and the end of editing. The fixture records the texts passed to onValueChanged and onEndEdit in
 * two vectors, so tests can check how often each event ran as well as with what text. Text input
 * and key presses go in separately and take effect when the world steps. Other tests cover the
 * length limit, the driver's Type call and the caret as a recording painter sees it.
 */
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/driver_hooks.h"
#include "platform/ui/input_field.h"
#include "platform/ui/theme.h"
#include "ui_test_util.h"

namespace tov::ui::testing {
namespace {

class InputFieldTest : public UiTest {
 public:
  void SetUp() override {
    canvas = MakeCanvas();
    // The last argument is the limit of 8 characters that the cutting test relies on.
    field = theme::MakeInputField(canvas->transform(), "inputField", "Your name",
                                  theme::Place::At({0, 0}, {100, 100}, {600, 100}), 8);
    field->onValueChanged.AddListener([this](const std::string& t) { changes.push_back(t); });
    field->onEndEdit.AddListener([this](const std::string& t) { ends.push_back(t); });
    button = MakeButton(canvas, "OkButton", {100, 400}, {300, 100});
    world.Step(1);
  }
  // The world outlives this fixture's members; a field still being edited reports its end
  // when the world is cleared.
  void TearDown() override {
    field->onValueChanged.RemoveAllListeners();
    field->onEndEdit.RemoveAllListeners();
  }
  // A key pressed and released over two frames.
  void Key(const char* key) {
    Input::KeyDown(key);
    world.Step(1);
    Input::KeyUp(key);
    world.Step(1);
  }
  // Inside the tests this name hides the driver function, which is why they call that one as
  // tov::ui::Type.
  void Type(const std::string& utf8) {
    Input::TextInput(utf8);
    world.Step(1);
  }
  GameObject* Placeholder() const { return field->placeholder.get(); }

  GameObject* canvas = nullptr;
  InputField* field = nullptr;
  Button* button = nullptr;
  std::vector<std::string> changes, ends;
};

TEST_F(InputFieldTest, ClickEditsTypingAppendsBackspaceRemovesAndReturnEnds) {
  EXPECT_TRUE(Placeholder()->activeSelf()) << "empty: the placeholder shows";
  Type("x");
  EXPECT_EQ(field->text(), "") << "typing before a click goes nowhere";

  Tap(Center(field->gameObject()));
  ASSERT_TRUE(field->isFocused());
  EXPECT_EQ(InputField::Focused(), field);
  EXPECT_TRUE(Input::TextInputWanted()) << "the window turns text input on";
  EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), field->gameObject());

  Type("Zo");
  Type("\xC3\xAB");  // e with diaeresis, two bytes
  EXPECT_EQ(field->text(), "Zo\xC3\xAB");
  EXPECT_EQ(field->caretPosition(), 3) << "in characters, not bytes";
  EXPECT_EQ(field->textComponent->text, field->text());
  EXPECT_FALSE(Placeholder()->activeSelf());

  Key("backspace");
  EXPECT_EQ(field->text(), "Zo") << "backspace removes the whole last character";
  EXPECT_EQ(field->caretPosition(), 2);
  // One entry for each delivery of text, not for each character: "Zo" arrives in one piece and
  // reports once.
  EXPECT_EQ(changes, (std::vector<std::string>{"Zo", "Zo\xC3\xAB", "Zo"}));
  EXPECT_TRUE(ends.empty());

  Key("return");
  EXPECT_FALSE(field->isFocused());
  EXPECT_FALSE(Input::TextInputWanted());
  EXPECT_EQ(ends, std::vector<std::string>{"Zo"});
  Type("more");
  EXPECT_EQ(field->text(), "Zo") << "no typing once editing ended";
  EXPECT_EQ(ends.size(), 1u);
}

TEST_F(InputFieldTest, EveryWayOfEndingRunsEndEditOnce) {
  struct Case {
    const char* what;
    std::function<void(InputFieldTest&)> end;
  };
  const Case cases[] = {
      {"return", [](InputFieldTest& t) { t.Key("return"); }},
      {"escape", [](InputFieldTest& t) { t.Key("escape"); }},
      {"a tap on empty space",
       [](InputFieldTest& t) {
         t.Tap({1500, 900});
       }},
      {"a tap on a button", [](InputFieldTest& t) { t.Tap(Center(t.button->gameObject())); }},
      {"the field hidden", [](InputFieldTest& t) { t.field->gameObject()->SetActive(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes the case that hides the field, so cases can be reordered or added after it.
    field->gameObject()->SetActive(true);
    ends.clear();
    Tap(Center(field->gameObject()));
    ASSERT_TRUE(field->isFocused());
    Type("Ana");
    c.end(*this);
    // One more frame after the ending, so that a second report caused by the same ending would be
    // caught.
    world.Step(1);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(InputField::Focused(), nullptr);
    EXPECT_FALSE(Input::TextInputWanted());
    ASSERT_EQ(ends.size(), 1u);
    // Compared with the field's own text rather than with "Ana": the reported text has to match
    // what the field holds, whichever way the edit ended.
    EXPECT_EQ(ends.front(), field->text());
    // Typing appends, so without this the next case would start from the old text and run towards
    // the limit.
    field->text("");
  }
}

TEST_F(InputFieldTest, EditingStartedByCodeEndsOnAPressElsewhere) {
  // No tap selects the field here, so the end of editing must not depend on a pointer press having
  // started it.
  field->ActivateInputField();
  Type("Bo");
  Tap(Center(button->gameObject()));
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, std::vector<std::string>{"Bo"});
}

TEST_F(InputFieldTest, TextIsCutToTheLimitInCharactersAndKeepsToOneLine) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  // Nine two-byte characters are 18 bytes and are cut to eight characters, 16 bytes, never through
  // the middle of one. The last case splits its literals because a hex escape would otherwise take
  // the following b as another digit.
  const Case cases[] = {
      {"longer than the limit", "abcdefghijk", "abcdefgh"},
      {"two-byte characters count once",
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"new lines and tabs dropped", "a\nb\tc\r", "abc"},
      {"ill-formed bytes become one replacement each",
       "a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    field->text(c.in);  // from code
    EXPECT_EQ(field->text(), c.out);
    // Emptied so that the typed pass starts from nothing, as the pass from code did.
    field->text("");
    field->ActivateInputField();  // and typed
    Type(c.in);
    EXPECT_EQ(field->text(), c.out);
    field->DeactivateInputField();
    field->text("");
  }
  // Typing at the limit adds nothing and reports no change.
  field->text("12345678");
  // Drops what the cases above recorded, so that the final check sees the typed "9" alone.
  changes.clear();
  field->ActivateInputField();
  Type("9");
  EXPECT_EQ(field->text(), "12345678");
  EXPECT_TRUE(changes.empty());
}

TEST_F(InputFieldTest, ANonInteractableFieldCannotBeEdited) {
  field->interactable = false;
  Tap(Center(field->gameObject()));
  Type("x");
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(field->text(), "");
  // The driver call reports the refusal and leaves the text as it was.
  EXPECT_FALSE(tov::ui::Type(*field->gameObject(), "Zed"));
  EXPECT_EQ(field->text(), "");
}

TEST_F(InputFieldTest, DriverTypeReplacesTheTextAndEndsEditing) {
  field->text("old");
  changes.clear();
  ASSERT_TRUE(tov::ui::Type(*field->gameObject(), "Mia"));
  EXPECT_EQ(field->text(), "Mia");
  // Replacing "old" counts as a single change: there is no separate report for the emptied text or
  // for each letter.
  EXPECT_EQ(changes, std::vector<std::string>{"Mia"});
  EXPECT_EQ(ends, std::vector<std::string>{"Mia"});
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), field->gameObject());
  GameObject* plain = MakeBox(canvas, "plain", {0, 0}, {10, 10});
  // An object without an input field is refused.
  EXPECT_FALSE(tov::ui::Type(*plain, "x"));
}

TEST_F(InputFieldTest, TheCaretBlinksAfterTheTextWhileEditing) {
  RecordingPainter painter;
  SetPainter(&painter);
  field->text("abc");
  const Text* label = field->textComponent.get();
  // The caret is the thin bar in the label's colour.
  auto caret = [&]() -> const RecordingPainter::Draw* {
    for (const auto& d : painter.draws)
      if (d.kind == "image" && d.rect.w <= 2.0f && d.color == label->color) return &d;
    return nullptr;
  };
  int shown = 0, hidden = 0;
  // As long a run as the editing one below, so a caret blinking without focus would be caught in
  // its visible phase.
  for (int frame = 0; frame < 90; ++frame) {
    world.Step(1);
    EXPECT_EQ(caret(), nullptr) << "no caret while not editing";
  }
  field->ActivateInputField();
  for (int frame = 0; frame < 90; ++frame) {
    world.Step(1);
    const RecordingPainter::Draw* bar = caret();
    (bar ? shown : hidden)++;
    if (!bar) continue;
    const PixelRect r = label->ScreenRect();
    // Each character counts as half the font size: at size 40, "abc" would measure 60 and the bar
    // would start 61 px from the label's left edge.
    const float width = 3.0f * label->fontSize * 0.5f;  // as the recording painter measures
    EXPECT_NEAR(bar->rect.x, r.x + width + 1.0f, 0.01f) << "just after the last character";
    EXPECT_GE(bar->rect.y, r.y);
    EXPECT_LE(bar->rect.y + bar->rect.h, r.y + r.h);
  }
  // Out of 90 frames both phases need more than 20, which proves the blinking without fixing its
  // exact rate.
  EXPECT_GT(shown, 20);
  EXPECT_GT(hidden, 20);
  // The painter is local to this test, so it has to be removed before the function returns.
  SetPainter(nullptr);
}

}  // namespace
}  // namespace tov::ui::testing
