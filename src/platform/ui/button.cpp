#include "platform/ui/button.h"

namespace tov::ui {

bool Button::OnPointerClick(const PointerEventData&) { return Press(); }

bool Button::Press() {
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

}  // namespace tov::ui
