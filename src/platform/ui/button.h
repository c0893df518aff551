#pragma once
// A push button. A click is a press and a release on the same button while it is
// interactable; onClick then runs its scene listeners, then its run-time listeners.
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace tov::ui {

class Button : public Selectable {
 public:
  UiEvent<> onClick;

  bool OnPointerClick(const PointerEventData& data) override;
  // Runs onClick as a click would (the driver and keyboard shortcuts), selecting the button
  // first so that listeners reading the last selected control find it; false when not
  // interactable.
  bool Press();
};

}  // namespace tov::ui
