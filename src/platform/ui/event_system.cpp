/*
 * Turns pointer events into handler calls and tracks the selected object. Dispatch finds or
 * creates the pointer's record and passes it to Down or Up, or handles a move itself; Click runs
 * Down and Up back to back. Down raycasts, updates the selection and remembers the handler hit,
 * which then receives drags and the release wherever the pointer goes. Up raycasts again and
 * reports a click if the same handler is still under the pointer. Raycasts walk the root canvases
 * in draw order, so later hits lie on top.
 */
#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/core/guard.h"
#include "platform/core/world.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_walk.h"

namespace tov::ui {
namespace {

PointerHandler* AsHandler(Component* c) { return c ? dynamic_cast<PointerHandler*>(c) : nullptr; }

// The nearest enabled handler on `object` or above it, up to (and including) the canvas.
Component* HandlerFor(GameObject* object) {
  for (Transform* t = object->transform(); t; t = t->parent()) {
    GameObject* go = t->gameObject();
    for (const auto& c : go->components()) {
      if (c->isBeingDestroyed() || !c->isActiveAndEnabled()) continue;
      // Interactability is not tested here, so a non-interactable button still takes the press and
      // keeps it from handlers higher up.
      if (dynamic_cast<PointerHandler*>(c.get())) return c.get();
    }
    if (go->GetComponent<Canvas>() && go->GetComponent<Canvas>()->isRootCanvas()) break;
  }
  return nullptr;
}

template <class OnHit>
void ForEachHit(glm::vec2 p, OnHit&& onHit) {
  for (Canvas* canvas : Canvas::RootsInDrawOrder()) {
    detail::WalkCanvas(
        *canvas,
        [&](const detail::WalkNode& node) {
          if (!node.blocks) return false;  // nothing under it takes pointers
          // Returning false skips the whole subtree, as clipping applies to the children too.
          // Missing the node's own rect on the next line returns true, because children may extend
          // beyond their parent.
          if (node.clipped && !detail::Contains(node.clip, p)) return false;
          if (!detail::Contains(node.screen, p)) return true;
          for (const auto& c : node.object->components()) {
            auto* g = dynamic_cast<Graphic*>(c.get());
            if (g && g->raycastTarget && g->enabled() && !g->isBeingDestroyed()) onHit(g);
          }
          return true;
        },
        [](const detail::WalkNode&) {});
  }
}

}  // namespace

EventSystem* EventSystem::current() {
  static EventSystem system;
  return &system;
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
  GameObject* old = selected_.get();
  if (old == object) return;
  // Stored before the callbacks run, so OnDeselect and OnSelect already see the new selection, and
  // selecting the same object again from within them returns early.
  selected_ = object;
  if (old)
    for (Selectable* s : old->GetComponents<Selectable>())
      Guard("OnDeselect", [&] { s->OnDeselect(); });
  if (object)
    for (Selectable* s : object->GetComponents<Selectable>())
      Guard("OnSelect", [&] { s->OnSelect(); });
}

UiHit EventSystem::Raycast(glm::vec2 p) const {
  UiHit hit;
  ForEachHit(p, [&](Graphic* g) { hit.graphic = g; });  // the last one drawn is on top
  if (hit.graphic) hit.handler = HandlerFor(hit.graphic->gameObject());
  return hit;
}

std::vector<Graphic*> EventSystem::RaycastAll(glm::vec2 p) const {
  std::vector<Graphic*> hits;
  ForEachHit(p, [&](Graphic* g) { hits.push_back(g); });
  std::reverse(hits.begin(), hits.end());
  return hits;
}

bool EventSystem::IsPointerOverUI(int pointerId) const {
  const Pointer* p = FindPointer(pointerId);
  // The mouse can hover, so its last position counts even with no button held; other pointers
  // count just while down, and an id with no record is over nothing.
  if (!p || (!p->down && pointerId != Input::kMousePointer)) return false;
  return Raycast(p->position).graphic != nullptr;
}

EventSystem::Pointer& EventSystem::PointerFor(int id) {
  for (Pointer& p : pointers_)
    if (p.id == id) return p;
  pointers_.push_back(Pointer{});
  pointers_.back().id = id;
  return pointers_.back();
}

const EventSystem::Pointer* EventSystem::FindPointer(int id) const {
  for (const Pointer& p : pointers_)
    if (p.id == id) return &p;
  return nullptr;
}

Component* EventSystem::PressedHandler(int pointerId) const {
  const Pointer* p = FindPointer(pointerId);
  return p && p->down ? p->press.get() : nullptr;
}

ClickResult EventSystem::Down(Pointer& p, glm::vec2 position) {
  if (p.down) Up(p, p.position);  // a lost release: finish the old press first
  p.down = true;
  p.position = p.pressPosition = position;
  const UiHit hit = Raycast(position);
  auto* selectable = dynamic_cast<Selectable*>(hit.handler);
  // A press on empty space, or on something that is not an interactable Selectable, clears the
  // selection.
  SetSelectedGameObject(selectable && selectable->IsInteractable() ? selectable->gameObject()
                                                                   : nullptr);
  // A field put into editing by code was never selected; a press elsewhere still ends it.
  if (InputField* field = InputField::Focused(); field && field->gameObject() != selected_.get())
    Guard("DeactivateInputField", [&] { field->DeactivateInputField(); });
  p.press = hit.handler;
  if (PointerHandler* h = AsHandler(hit.handler)) {
    const PointerEventData data{p.id, position, position, {0, 0}};
    Guard("OnPointerDown", [&] { h->OnPointerDown(data); });
  }
  // A press alone never counts as acted; that is decided by the click in Up.
  return ClickResult{hit.handler, false};
}

ClickResult EventSystem::Up(Pointer& p, glm::vec2 position) {
  ClickResult result;
  // Taken before the stored position is overwritten, otherwise it would be zero. It is the step
  // since the last event, not since the press: pressed at x 10, moved to 30 and released at 35
  // gives 5.
  const glm::vec2 delta = position - p.position;
  p.position = position;
  if (!p.down) return result;
  // The press is cleared before any handler runs, so a query made from OnPointerUp or
  // OnPointerClick finds the pointer released.
  p.down = false;
  Component* pressed = p.press.get();
  p.press = nullptr;
  PointerHandler* h = AsHandler(pressed);
  if (!h) return result;
  const PointerEventData data{p.id, position, p.pressPosition, delta};
  Guard("OnPointerUp", [&] { h->OnPointerUp(data); });
  // A click needs the release over the same handler, which must still be alive.
  if (!pressed->isBeingDestroyed() && Raycast(position).handler == pressed) {
    // Set even if the handler then declines the click, so callers can tell a declined click from a
    // release elsewhere, where handler stays null.
    result.handler = pressed;
    Guard("OnPointerClick", [&] { result.acted = h->OnPointerClick(data); });
  }
  return result;
}

void EventSystem::Dispatch(const PointerEvent& e) {
  Pointer& p = PointerFor(e.pointerId);
  switch (e.phase) {
    case PointerPhase::Down: Down(p, e.position); break;
    case PointerPhase::Move: {
      const glm::vec2 delta = e.position - p.position;
      p.position = e.position;
      // The position was still recorded above, so the next event's delta starts from here even
      // though no drag is sent.
      if (!p.down) break;
      Component* pressed = p.press.get();
      if (PointerHandler* h = AsHandler(pressed); h && !pressed->isBeingDestroyed()) {
        const PointerEventData data{p.id, e.position, p.pressPosition, delta};
        Guard("OnDrag", [&] { h->OnDrag(data); });
      }
      break;
    }
    case PointerPhase::Up: Up(p, e.position); break;
  }
  // Touches are forgotten when they end; the mouse keeps its place.
  std::erase_if(pointers_, [](const Pointer& q) { return !q.down && q.id >= 0; });
}

ClickResult EventSystem::Click(glm::vec2 position, int pointerId) {
  Pointer& p = PointerFor(pointerId);
  // Handlers run during the press, so one that hides or covers the control makes Up's second
  // raycast miss it, and no click follows.
  Down(p, position);
  Pointer& again = PointerFor(pointerId);  // handlers may have fed other pointers
  return Up(again, position);
}

void EventSystem::Reset() {
  // Drops state without notice: held presses get no OnPointerUp and the selected object gets no
  // OnDeselect.
  pointers_.clear();
  selected_ = nullptr;
}

}  // namespace tov::ui
