#pragma once
// The pointer events a UI component can receive from the event system. A component that
// derives from PointerHandler receives them when a pointer hits a graphic on its object or
// below it (the nearest handler above the hit graphic takes the event).
#include <glm/vec2.hpp>

namespace tov::ui {

struct PointerEventData {
  int pointerId = 0;
  glm::vec2 position{0.0f};       // screen pixels, y down
  glm::vec2 pressPosition{0.0f};  // where this pointer went down
  glm::vec2 delta{0.0f};          // movement since the last event of this pointer
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerDown(const PointerEventData&) {}
  // To the handler the pointer went down on, wherever it is released.
  virtual void OnPointerUp(const PointerEventData&) {}
  // Released over the handler it went down on. True when the handler acted on it (a
  // button that is not interactable does not).
  virtual bool OnPointerClick(const PointerEventData&) { return false; }
  // The pointer moved while held down, to the handler it went down on.
  virtual void OnDrag(const PointerEventData&) {}
};

}  // namespace tov::ui
