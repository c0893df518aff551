#include "platform/ui/key_shortcut.h"

#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/input.h"
#include "platform/ui/input_field.h"

namespace tov::ui {

void KeyShortcut::Update() {
  if (key.empty() || !Input::GetKeyDown(key) || InputField::Focused()) return;
  if (auto* button = gameObject()->GetComponent<Button>()) button->Press();
}

}  // namespace tov::ui
