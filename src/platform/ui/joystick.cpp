/*
 * Turns a pointer's drag or the movement keys into stick axes and moves the handle to match. A
 * press claims the stick through owner_, brings a floating disc to the pointer and calls Follow,
 * which drags repeat; the release frees the stick and centres it. Pointer, keyboard and SetAxes
 * all go through Set, which stores the axes and places the handle. Enabled sticks stand in a
 * static registry, where Find looks them up by name.
 */
#include "platform/ui/joystick.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

#include "platform/core/game_object.h"
#include "platform/ui/input.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace tov::ui {
namespace {

// Raw pointers: OnEnable adds a stick and OnDisable must remove it. The order is that of enabling,
// so Find prefers the stick enabled earliest.
std::vector<Joystick*>& Registry() {
  static std::vector<Joystick*> sticks;
  return sticks;
}

// Shortens but never lengthens: (3, 4) becomes (0.6, 0.8) and (0.3, 0.4) stays. A zero vector is
// never divided.
glm::vec2 ClampLength(glm::vec2 v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y);
  return len > 1.0f ? v / len : v;
}

}  // namespace

const std::vector<Joystick*>& Joystick::All() { return Registry(); }

Joystick* Joystick::Find(std::string_view name) {
  for (Joystick* j : Registry())
    if (j->gameObject()->name == name && j->enabled() && !j->isBeingDestroyed()) return j;
  return nullptr;
}

glm::vec2 Joystick::AxesOf(std::string_view name) {
  const Joystick* j = Find(name);
  return j ? j->Direction() : glm::vec2(0.0f);
}

RectTransform* Joystick::Handle() const {
  if (RectTransform* h = handle.get()) return h;
  if (Transform* child = transform()->Find("Handle"))
    return child->gameObject()->GetComponent<RectTransform>();
  return nullptr;
}

RectTransform* Joystick::Disc() const {
  if (!floating) return GetComponent<RectTransform>();
  if (RectTransform* b = background.get()) return b;
  if (Transform* child = transform()->Find("Background"))
    return child->gameObject()->GetComponent<RectTransform>();
  return GetComponent<RectTransform>();
}

void Joystick::MoveDiscTo(glm::vec2 p) {
  RectTransform* disc = Disc();
  // When Disc falls back to the stick's own rect there is nothing to move, as that would shift the
  // press area itself.
  if (!floating || !disc || disc == GetComponent<RectTransform>()) return;
  const PixelRect r = disc->ScreenRect();
  const LayoutRect layout = disc->LayoutRectInCanvas();
  if (r.w <= 0.0f || layout.size.x <= 0.0f) return;
  // Saved only on the first move, so moving again before RestDisc does not overwrite the resting
  // place.
  if (!discMoved_) restPosition_ = disc->anchoredPosition;
  discMoved_ = true;
  // Screen pixels to reference pixels; both have y down.
  const float scale = r.w / layout.size.x;
  const glm::vec2 centre(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
  // A disc 150 reference pixels wide shown at 300 has scale 2, so a press 40 screen pixels right
  // of its centre moves it by 20.
  disc->anchoredPosition += (p - centre) / scale;
}

void Joystick::RestDisc() {
  if (!discMoved_) return;
  discMoved_ = false;
  if (RectTransform* disc = Disc()) disc->anchoredPosition = restPosition_;
}

void Joystick::Set(glm::vec2 axes) {
  input_.value = axes;
  RectTransform* h = Handle();
  RectTransform* own = Disc();
  if (!h || !own) return;
  // Handle offset in reference pixels (y down), from the stick's unscaled size.
  const LayoutRect rect = own->LayoutRectInCanvas();
  const float radius = std::min(rect.size.x, rect.size.y) * 0.5f;
  // Axes have y up and the layout y down: (0, 1) with radius 100 and range 1 puts the handle at
  // (0, -100).
  h->anchoredPosition = glm::vec2(axes.x, -axes.y) * radius * handleRange;
}

void Joystick::SetAxes(glm::vec2 axes) {
  // A NaN would turn the player to a NaN heading; it reads as the centre.
  for (int i = 0; i < 2; ++i)
    if (std::isnan(axes[i])) axes[i] = 0.0f;
  // Each axis is clamped by itself, so (1, 1) stays as it is, while a pointer's deflection is cut
  // to length 1.
  Set(glm::clamp(axes, glm::vec2(-1.0f), glm::vec2(1.0f)));
}

void Joystick::Follow(glm::vec2 p) {
  RectTransform* own = Disc();
  const PixelRect r = own ? own->ScreenRect() : PixelRect{};
  const float radius = std::min(r.w, r.h) * 0.5f;
  // A missing disc or an empty rect gives radius 0; centring here avoids dividing by it.
  if (radius <= 0.0f) {
    Set({0, 0});
    return;
  }
  const glm::vec2 centre(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
  // With the centre at (100, 100) and radius 50, a pointer at (125, 75) gives (0.5, 0.5).
  const glm::vec2 v((p.x - centre.x) / radius, (centre.y - p.y) / radius);
  const float len = std::sqrt(v.x * v.x + v.y * v.y);
  // The dead zone is a plain cut without rescaling: at 0.1, a length of 0.09 reads 0 and 0.11
  // stays 0.11.
  Set(len < deadZone ? glm::vec2(0.0f) : ClampLength(v));
}

void Joystick::OnPointerDown(const PointerEventData& data) {
  if (owner_.value != kNoPointer) return;  // another finger already has it
  owner_.value = data.pointerId;
  isHeld = true;
  // The disc has to move before Follow, which measures from its centre.
  MoveDiscTo(data.position);
  Follow(data.position);
}

void Joystick::OnDrag(const PointerEventData& data) {
  if (data.pointerId == owner_.value) Follow(data.position);
}

void Joystick::OnPointerUp(const PointerEventData& data) {
  if (data.pointerId != owner_.value) return;
  owner_.value = kNoPointer;
  isHeld = false;
  RestDisc();
  Set({0, 0});
}

void Joystick::OnEnable() {
  InstallSystems();
  Registry().push_back(this);
}

void Joystick::OnDisable() {
  std::erase(Registry(), this);
  // isHeld is shared by all sticks, so a stick that neither a pointer nor the keys were driving
  // must leave it alone.
  if (owner_.value != kNoPointer || keyDriven_.value) {
    owner_.value = kNoPointer;
    keyDriven_.value = false;
    isHeld = false;
  }
  RestDisc();
  input_.value = glm::vec2(0.0f);
}

void Joystick::ApplyKeyboard() {
  Joystick* j = Find(kPrimaryName);
  if (!j) return;
  // Letters typed into a field being edited are text, not steering.
  const bool typing = InputField::Focused() != nullptr;
  auto key = [typing](std::string_view a, std::string_view b) {
    return !typing && (Input::GetKey(a) || Input::GetKey(b));
  };
  const bool right = key("d", "right"), left = key("a", "left");
  const bool up = key("w", "up"), down = key("s", "down");
  if (right || left || up || down) {
    // Set only when the first key goes down, so keys that stay down do not raise isHeld again
    // after another stick's release cleared it.
    if (!j->keyDriven_.value) {
      j->keyDriven_.value = true;
      isHeld = true;
    }
    // Opposite keys cancel to 0 but still count as driving. "w" with "d" gives (1, 1), shortened
    // to about (0.71, 0.71).
    const glm::vec2 v(static_cast<float>(right) - static_cast<float>(left),
                      static_cast<float>(up) - static_cast<float>(down));
    j->Set(ClampLength(v));
  } else if (j->keyDriven_.value) {
    j->keyDriven_.value = false;
    isHeld = false;
    // A pointer still holding the stick keeps it from being centred here; its next drag sets the
    // axes again.
    if (j->owner_.value == kNoPointer) j->Set({0, 0});
  }
}

}  // namespace tov::ui
