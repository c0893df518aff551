#include "platform/ui/key_shortcut.h"

#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/input.h"
#include "platform/ui/input_field.h"

namespace tov::ui {

void KeyShortcut::ShowHint() const {
  GameObject* label = hint.get();
  const bool wanted = !Input::LastInputWasTouch();
  if (label && label->activeSelf() != wanted) label->SetActive(wanted);
}

// Also here, so a button that comes up after a touch never shows its key for a frame.
void KeyShortcut::OnEnable() { ShowHint(); }

void KeyShortcut::Update() {
  ShowHint();
  if (key.empty() || !Input::GetKeyDown(key) || InputField::Focused()) return;
  if (auto* button = gameObject()->GetComponent<Button>()) button->Press();
}

}  // namespace tov::ui
