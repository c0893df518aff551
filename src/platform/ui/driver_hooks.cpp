/*
 * Lets a driver operate and read UI controls through plain functions. Click goes through the event
 * system's raycast, so whatever covers the object can stop it. Type and SelectDropdown instead
 * check that the control is active and interactable and then act on the component directly, so a
 * covering panel does not stop them. Inspect reads components into the reply and adds a key just
 * for what the object has.
 */
#include "platform/ui/driver_hooks.h"

#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/utf8.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/joystick.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace tov::ui {
namespace {

// Labels may hold ill-formed UTF-8; a JSON reply must not (it would fail to serialise).
std::string WellFormed(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : DecodeUtf8(text)) AppendUtf8(out, cp);
  return out;
}

// The object's rect in screen pixels with every scale applied; false when it is not under a
// canvas.
bool ScreenRectOf(const GameObject& object, PixelRect* out) {
  LayoutRect rect;
  ScreenMap map;
  if (!LayoutOf(object, &rect, &map)) return false;
  *out = map.Apply(rect);
  return true;
}

}  // namespace

bool Click(GameObject& object) {
  if (!object.activeInHierarchy() || object.isBeingDestroyed()) return false;
  PixelRect r;
  if (!ScreenRectOf(object, &r)) return false;
  const ClickResult result = EventSystem::current()->Click(
      glm::vec2(r.x + r.w * 0.5f, r.y + r.h * 0.5f), Input::kDriverPointer);
  // A null handler means the release did not land on the handler that took the press; a handler
  // with acted false means it received the click but declined it, as a non-interactable button
  // does.
  if (!result.acted || !result.handler) return false;
  const Transform* target = result.handler->transform();
  // The handler may sit above the object: clicking a button's label succeeds because the label is
  // a child of the button, while a hit on some unrelated control counts as failure.
  return object.transform() == target || object.transform()->IsChildOf(target);
}

bool Type(GameObject& object, std::string_view text) {
  auto* field = object.GetComponent<InputField>();
  if (!field || !object.activeInHierarchy() || !field->IsInteractable()) return false;
  EventSystem::current()->SetSelectedGameObject(&object);
  field->ActivateInputField();
  field->text(std::string(text));
  field->DeactivateInputField();
  return true;
}

bool SelectDropdown(GameObject& object, int index) {
  auto* dropdown = object.GetComponent<Dropdown>();
  if (!dropdown || !object.activeInHierarchy() || !dropdown->IsInteractable()) return false;
  if (index < 0 || index >= static_cast<int>(dropdown->options.size())) {
    Debug::Log("SelectDropdown: " + object.name + " has no entry " + std::to_string(index));
    return false;
  }
  // The list closes and the selection moves before the value is set, so listeners run by the
  // change already see both.
  dropdown->Hide();
  EventSystem::current()->SetSelectedGameObject(&object);
  dropdown->value(index);
  return true;
}

bool SetJoystick(std::string_view name, float x, float y, bool held) {
  Joystick* stick = Joystick::Find(name);
  if (!stick) return false;
  stick->SetAxes({x, y});
  // Written after the name lookup has succeeded, so an unknown name leaves the shared flag
  // untouched.
  Joystick::isHeld = held;
  return true;
}

void Inspect(GameObject& object, nlohmann::json& reply) {
  // An input field takes precedence over a Text on the same object, since both would write the
  // same key.
  if (auto* field = object.GetComponent<InputField>()) {
    reply["text"] = WellFormed(field->text());
  } else if (auto* text = object.GetComponent<Text>()) {
    reply["text"] = WellFormed(text->text);
  }
  if (auto* image = object.GetComponent<Image>()) reply["fillAmount"] = image->fillAmount();
  if (auto* control = object.GetComponent<Selectable>())
    reply["interactable"] = control->interactable;
  if (auto* group = object.GetComponent<CanvasGroup>()) reply["alpha"] = group->alpha();
  if (auto* dropdown = object.GetComponent<Dropdown>()) reply["value"] = dropdown->value();
  if (PixelRect r; ScreenRectOf(object, &r)) reply["screenRect"] = {r.x, r.y, r.w, r.h};
}

}  // namespace tov::ui
