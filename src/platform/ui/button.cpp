/*
 * Sends pointer clicks and presses from code through one path, which checks interactability,
 * selects the button, then runs the onClick listeners.
 */
#include "platform/ui/button.h"

#include "platform/core/game_object.h"
#include "platform/ui/event_system.h"

namespace tov::ui {

bool Button::OnPointerClick(const PointerEventData&) { return Press(); }

bool Button::Press() {
  if (!IsInteractable()) return false;
  EventSystem::current()->SetSelectedGameObject(gameObject());
  onClick.Invoke();
  return true;
}

}  // namespace tov::ui
