#pragma once
// An on-screen stick: the object's rect is the background circle and a child "Handle"
// (or `handle`) is drawn offset in the stick's direction. Scenes name their sticks
// ("PrimaryJoyStick" moves the player, "MoveCamera" moves the camera) and game code finds
// them by name.
//
// A stick follows the pointer that went down on it (one pointer per stick at a time):
// the axes are the pointer's offset from the centre divided by the radius (half the
// smaller side of the rect), with y up. A deflection shorter than the dead zone reads as
// 0 on both axes; a longer one than the radius is shortened to length 1, so each axis is
// within -1..1. Releasing the pointer returns both axes to 0.
//
// The held flag `isHeld` is ONE flag for every stick: a press on any stick sets it, a
// release from any stick clears it, whether or not the stick moved. With two sticks held,
// releasing one clears it although the other is still held. Deactivating a stick that a
// pointer holds counts as that pointer's release.
//
// A floating stick (`floating`): the object's rect is only where a press may land; the disc
// `background` (the child "Background" when not set, with the handle under it) jumps to
// where the pointer went down and the axes are measured from the disc's centre and radius.
// On release the disc goes back to its resting place. Axes, dead zone and held flag work
// as for a fixed stick.
//
// On desktop, WASD and the arrow keys drive "PrimaryJoyStick" too: while any of them is
// down, its axes come from the keys (a diagonal has length 1), and the first key down
// sets the held flag, the last key up clears it, as a press and release would. While an
// input field is being edited the keys are text and count as up.
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/component.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/transient.h"

namespace tov::ui {

class RectTransform;

class Joystick : public Behaviour, public PointerHandler {
 public:
  static constexpr std::string_view kPrimaryName = "PrimaryJoyStick";
  static constexpr std::string_view kCameraName = "MoveCamera";

  inline static bool isHeld = false;

  float deadZone = 0.1f;      // fraction of the radius
  float handleRange = 1.0f;   // how far the handle travels, as a fraction of the radius
  Ref<RectTransform> handle;  // the child named "Handle" when not set
  bool floating = false;
  Ref<RectTransform> background;  // floating only: the child named "Background" when not set

  float Horizontal() const { return input_.value.x; }
  float Vertical() const { return input_.value.y; }
  glm::vec2 Direction() const { return input_.value; }
  bool IsPressed() const { return owner_.value != kNoPointer; }

  // Sets the axes directly (each clamped to -1..1, NaN read as 0), as the driver does; they
  // stay until the next input changes them. Does not touch the held flag.
  void SetAxes(glm::vec2 axes);

  // The first enabled stick with this object name, or null.
  static Joystick* Find(std::string_view name);
  // The axes of the named stick; (0, 0) when there is none.
  static glm::vec2 AxesOf(std::string_view name);
  static const std::vector<Joystick*>& All();

  // Keyboard driving of "PrimaryJoyStick"; run by the UI's Input-phase system.
  static void ApplyKeyboard();

  void OnEnable() override;
  void OnDisable() override;
  void OnPointerDown(const PointerEventData& data) override;
  void OnPointerUp(const PointerEventData& data) override;
  void OnDrag(const PointerEventData& data) override;

 private:
  static constexpr int kNoPointer = -1000000;
  void Follow(glm::vec2 screenPosition);
  void Set(glm::vec2 axes);
  RectTransform* Handle() const;
  // The disc the axes are measured on: the background of a floating stick, else the stick.
  RectTransform* Disc() const;
  void MoveDiscTo(glm::vec2 screenPosition);
  void RestDisc();

  Transient<glm::vec2> input_;
  Transient<int> owner_{kNoPointer};
  Transient<bool> keyDriven_;
  glm::vec2 restPosition_{0.0f};  // the floating disc's anchored position at rest
  bool discMoved_ = false;
};

}  // namespace tov::ui
