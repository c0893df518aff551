#pragma once
// The base of the controls (Button, InputField, Dropdown): the interactable flag, state
// tints for the control's graphic, and selection by the event system.
#include <glm/vec4.hpp>

#include "platform/core/component.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/transient.h"

namespace tov::ui {

class Graphic;

// Multiplies the target graphic's colour in each state.
struct ColorBlock {
  glm::vec4 normal{1.0f};
  glm::vec4 pressed{0.8f, 0.8f, 0.8f, 1.0f};      // while a pointer holds it down
  glm::vec4 disabled{0.75f, 0.75f, 0.75f, 0.5f};  // not interactable
};

class Selectable : public Behaviour, public PointerHandler {
 public:
  bool interactable = true;  // the control's own flag
  ColorBlock colors;
  // Tinted by state; the first Graphic on the control's object when not set.
  Ref<Graphic> targetGraphic;

  // Active, enabled, its own flag set and no panel group above it says otherwise.
  bool IsInteractable() const;
  bool IsPressed() const { return pressCount_.value > 0; }
  Graphic* TargetGraphic() const;
  glm::vec4 CurrentTint() const;

  void OnPointerDown(const PointerEventData&) override;
  void OnPointerUp(const PointerEventData&) override;

  // Called by the event system when this control becomes, or stops being, the selected one.
  virtual void OnSelect() {}
  virtual void OnDeselect() {}

  void OnDisable() override { pressCount_.value = 0; }

 private:
  Transient<int> pressCount_;
};

}  // namespace tov::ui
