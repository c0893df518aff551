#pragma once
// What the automation driver needs from the UI, as plain functions (the driver wires them
// to its commands; the UI does not depend on the driver).
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tov {
class GameObject;
}

namespace tov::ui {

// A pointer press and release at the centre of the object's rect, through the event
// system. True when they reached the object (or the control it is part of) and it acted:
// false when it is hidden, not interactable or covered by a panel that blocks pointers.
bool Click(GameObject& object);
// Replaces an input field's text and ends editing (onValueChanged, then onEndEdit). False
// when the object has no input field or the field is hidden or not interactable.
bool Type(GameObject& object, std::string_view text);
// Chooses a drop-down entry (closing its list) as a person would; listeners run when the
// value changes. False without a drop-down, when it is hidden or not interactable, or when
// the index is out of range.
bool SelectDropdown(GameObject& object, int index);
// Sets a joystick's axes (each clamped to -1..1) and the process-wide held flag; they stay
// until something changes them. False when no enabled joystick has that name.
bool SetJoystick(std::string_view name, float x, float y, bool held);
// Adds the UI fields of a "find" reply: "text" (a label or input field), "fillAmount" (an
// image), "interactable" (a button or other control), "alpha" (a panel group), "value"
// (a drop-down), and "screenRect" [x, y, w, h] for anything under a canvas: where it is in
// screen pixels (the drawable's, y down from the top-left, every scale applied; upright
// even when turned), so that a pointer at its centre lands where `Click` would press.
void Inspect(GameObject& object, nlohmann::json& reply);

}  // namespace tov::ui
