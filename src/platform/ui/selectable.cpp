/*
 * Counts the pointers held on a control and picks its tint from that count and from whether it is
 * interactable, which wins over pressed.
 */
#include "platform/ui/selectable.h"

#include "platform/core/game_object.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"

namespace tov::ui {

bool Selectable::IsInteractable() const {
  return interactable && isActiveAndEnabled() && !isBeingDestroyed() &&
         CanvasGroup::GroupInteractable(*gameObject());
}

Graphic* Selectable::TargetGraphic() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return GetComponent<Graphic>();
}

glm::vec4 Selectable::CurrentTint() const {
  if (!IsInteractable()) return colors.disabled;
  return IsPressed() ? colors.pressed : colors.normal;
}

void Selectable::OnPointerDown(const PointerEventData&) { ++pressCount_.value; }

void Selectable::OnPointerUp(const PointerEventData&) {
  // OnDisable may have zeroed the count while a pointer was down; its late release must not make
  // it negative.
  if (pressCount_.value > 0) --pressCount_.value;
}

}  // namespace tov::ui
