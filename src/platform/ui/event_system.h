#pragma once
// Routes pointers to the UI, one process-wide instance.
//
// A pointer event is raycast against the UI graphics in draw order and goes to the topmost
// graphic hit (see Canvas for the order). Only graphics that are active, enabled, marked
// raycastTarget and not under a panel group with blocksRaycasts false are hit. The event
// then goes to the nearest PointerHandler on the hit graphic's object or above it. A
// control that is hidden, not interactable or covered by a blocking panel therefore never
// gets the click: the panel's graphic (or the disabled control itself) takes it.
//
// Selection: a press on an interactable control selects it (currentSelectedGameObject);
// it stays selected after the release, until another press: a press on anything else
// (empty space, a non-interactable control, a joystick) selects nothing. Selecting another
// control ends the editing of an input field.
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/ref.h"
#include "platform/ui/input.h"

namespace tov {
class GameObject;
class Component;
}  // namespace tov

namespace tov::ui {

class Graphic;

struct UiHit {
  Graphic* graphic = nullptr;    // topmost graphic under the point; null when none
  Component* handler = nullptr;  // the component that takes the pointer events; may be null
};

struct ClickResult {
  Component* handler = nullptr;  // what the press and release went to
  bool acted = false;            // the handler acted on the click
};

class EventSystem {
 public:
  static EventSystem* current();

  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  void SetSelectedGameObject(GameObject* object);

  // Whether the pointer (down, or the mouse hovering) is over a UI graphic that takes
  // raycasts. Game code uses it to keep taps on the UI from acting on the world.
  bool IsPointerOverUI(int pointerId = Input::kMousePointer) const;

  UiHit Raycast(glm::vec2 screenPosition) const;
  // Every graphic under the point, topmost first.
  std::vector<Graphic*> RaycastAll(glm::vec2 screenPosition) const;

  // Dispatch (run from the Input phase with the fed events; the driver calls it directly).
  void Dispatch(const PointerEvent& event);
  // A press and release at `screenPosition` right now, through the same path.
  ClickResult Click(glm::vec2 screenPosition, int pointerId = Input::kDriverPointer);

  // The handler a pointer went down on, while it is held.
  Component* PressedHandler(int pointerId) const;

  // Forgets pointers and the selection.
  void Reset();

 private:
  struct Pointer {
    int id = 0;
    glm::vec2 position{0.0f};
    glm::vec2 pressPosition{0.0f};
    bool down = false;
    Ref<Component> press;
  };
  Pointer& PointerFor(int id);
  const Pointer* FindPointer(int id) const;
  ClickResult Down(Pointer& p, glm::vec2 position);
  ClickResult Up(Pointer& p, glm::vec2 position);

  std::vector<Pointer> pointers_;
  Ref<GameObject> selected_;
};

}  // namespace tov::ui
