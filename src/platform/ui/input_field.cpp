/*
 * Edits a single line of text and keeps its label, caret and placeholder in step. Text changes
 * pass through SetTextWithoutNotify, which filters, cuts and refreshes; text() adds the change
 * event on top. FocusedField is shared by all fields and names the one being edited, so activating
 * a field first ends the editing of another.
 */
#include "platform/ui/input_field.h"

#include "platform/core/game_object.h"
#include "platform/render/utf8.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input.h"
#include "platform/ui/text.h"

namespace tov::ui {
namespace {

Ref<InputField>& FocusedField() {
  static Ref<InputField> field;
  return field;
}

std::size_t CountCodepoints(std::string_view s) {
  std::size_t n = 0, pos = 0;
  while (pos < s.size()) {
    NextCodepoint(s, pos);
    ++n;
  }
  return n;
}

// Drops control characters (new lines, tabs) a one-line field cannot show.
std::string Printable(std::string_view s) {
  std::string out;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const char32_t cp = NextCodepoint(s, pos);
    if (cp >= 0x20 && cp != 0x7F) AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace

InputField* InputField::Focused() {
  InputField* f = FocusedField().get();
  // A remembered field that is disabled or inactive counts as no focus.
  return f && f->focused_.value && f->isActiveAndEnabled() ? f : nullptr;
}

std::string InputField::Limited(std::string value) const {
  if (characterLimit <= 0) return value;
  std::size_t pos = 0;
  // Steps over whole code points so the cut never splits one: with a limit of 2, "aéb" keeps 3
  // bytes, "aé".
  for (int n = 0; n < characterLimit && pos < value.size(); ++n) NextCodepoint(value, pos);
  value.resize(pos);
  return value;
}

void InputField::SetTextWithoutNotify(std::string value) {
  // Filtering comes before the limit, so dropped characters do not use it up: with a limit of 2,
  // "a", tab, "b" gives "ab".
  text_ = Limited(Printable(value));
  Refresh();
}

void InputField::text(std::string value) {
  const std::string before = text_;
  SetTextWithoutNotify(std::move(value));
  // Compared after filtering and cutting, so typing into a full field raises no event.
  if (text_ != before) onValueChanged.Invoke(text_);
}

int InputField::caretPosition() const { return static_cast<int>(CountCodepoints(text_)); }

void InputField::Type(std::string_view utf8) {
  if (!focused_.value || utf8.empty()) return;
  text(text_ + std::string(utf8));
}

void InputField::Backspace() {
  if (!focused_.value || text_.empty()) return;
  // Back to the start of the last code point.
  std::size_t cut = text_.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
  // For "aé" (3 bytes) the cut starts at 2, steps back over the continuation byte to 1 and leaves
  // "a".
  text(text_.substr(0, cut));
}

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  // The other field ends first, so its onEndEdit runs before this one counts as focused.
  if (InputField* other = Focused(); other && other != this) other->DeactivateInputField();
  focused_.value = true;
  FocusedField() = this;
  Input::SetTextInputWanted(true);
  Refresh();
}

void InputField::DeactivateInputField() {
  // Disabling, deselecting and activating another field can all end up here; this check lets
  // onEndEdit run once per edit.
  if (!focused_.value) return;
  focused_.value = false;
  if (FocusedField().get() == this) {
    FocusedField() = nullptr;
    Input::SetTextInputWanted(false);
  }
  Refresh();
  // Runs last, so a listener finds the field already unfocused and its label refreshed.
  onEndEdit.Invoke(text_);
}

void InputField::Refresh() {
  if (Text* t = textComponent.get()) {
    t->text = text_;
    t->caret_.value = focused_.value;
  }
  // The placeholder should be active exactly when the text is empty; SetActive is called only when
  // that does not hold.
  if (GameObject* p = placeholder.get(); p && p->activeSelf() != text_.empty())
    p->SetActive(text_.empty());
}

void InputField::Start() { Refresh(); }

// The label may also be written by others; the field's text wins once a frame.
void InputField::LateUpdate() {
  if (Text* t = textComponent.get(); t && (t->text != text_ || t->caret_.value != focused_.value))
    Refresh();
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  DeactivateInputField();
}

bool InputField::OnPointerClick(const PointerEventData&) {
  if (!IsInteractable()) return false;
  ActivateInputField();
  return true;
}

void InputField::OnDeselect() { DeactivateInputField(); }

}  // namespace tov::ui
