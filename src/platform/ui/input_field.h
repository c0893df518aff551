#pragma once
// A one-line text entry. A click on it (when interactable) starts editing: typed text
// (Input::TextInput) is appended at the end, "backspace" removes the last character,
// "return" (or "escape") ends editing, and so does selecting anything else. The caret
// blinks after the last character while editing.
//
// onValueChanged runs whenever the text changes (typing or code); onEndEdit runs with the
// final text when editing ends. The text shows on `textComponent`; `placeholder` is shown
// only while the text is empty.
#include <string>
#include <string_view>

#include "platform/core/ref.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace tov {
class GameObject;
}

namespace tov::ui {

class Text;

class InputField : public Selectable {
 public:
  Ref<Text> textComponent;
  Ref<GameObject> placeholder;
  int characterLimit = 0;  // in characters (code points); 0 means no limit
  UiEvent<const std::string&> onValueChanged;
  UiEvent<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  // Replaces the text (cut to the limit); onValueChanged runs when it changed.
  void text(std::string value);
  void SetTextWithoutNotify(std::string value);

  bool isFocused() const { return focused_.value; }
  void ActivateInputField();
  // Ends editing; onEndEdit runs when it was being edited.
  void DeactivateInputField();
  // Where typing goes, in characters from the start (always the end of the text).
  int caretPosition() const;

  // Typing while focused (the UI's Input phase feeds these).
  void Type(std::string_view utf8);
  void Backspace();

  void Start() override;
  void OnDisable() override;
  void LateUpdate() override;
  bool OnPointerClick(const PointerEventData& data) override;
  void OnDeselect() override;

  // The field being edited, if any.
  static InputField* Focused();

 private:
  void Refresh();
  std::string Limited(std::string value) const;

  std::string text_;
  Transient<bool> focused_;
};

}  // namespace tov::ui
