#pragma once
// The input feed: pointers (mouse and touches), keys and typed text, in our own terms.
// The window layer feeds it from SDL events; the driver and tests feed it directly. What
// is fed between frames is applied at the start of the next frame (the Input phase), so
// every component sees the same input for the whole frame.
//
// Pointers have ids: the mouse is kMousePointer, touches use their finger ids (>= 0).
// Positions are screen pixels, origin top-left, y down.
// Keys are lower-case names: "w", "a", "s", "d", "up", "down", "left", "right", "space",
// "escape", "return", "backspace" (any other name the window layer reports works too).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace tov::ui {

enum class PointerPhase { Down, Move, Up };

struct PointerEvent {
  PointerPhase phase = PointerPhase::Down;
  int pointerId = 0;
  glm::vec2 position{0.0f};  // screen pixels
};

class Input {
 public:
  static constexpr int kMousePointer = -1;
  static constexpr int kDriverPointer = -2;  // synthetic clicks from the automation driver

  // Feed.
  static void PointerDown(int pointerId, glm::vec2 position);
  static void PointerMove(int pointerId, glm::vec2 position);
  static void PointerUp(int pointerId, glm::vec2 position);
  static void KeyDown(std::string_view key);
  static void KeyUp(std::string_view key);
  static void TextInput(std::string_view utf8);

  // Keys, as of this frame. A key pressed and released between two frames still counts as
  // held (and down) for one frame; its release shows in the frame after.
  static bool GetKey(std::string_view key);
  static bool GetKeyDown(std::string_view key);  // went down this frame
  static bool GetKeyUp(std::string_view key);    // went up this frame
  // Text typed since the last frame (UTF-8).
  static const std::string& inputString();

  // Pointers, as of this frame.
  static bool IsPointerDown(int pointerId);
  static std::optional<glm::vec2> PointerPosition(int pointerId);
  // This frame's pointer events in the order they were fed.
  static const std::vector<PointerEvent>& FramePointerEvents();

  // Whether the player's last press was a finger rather than a key or the mouse button, as
  // of this frame: on a touch screen the keyboard hints are noise. False until a finger
  // goes down, unless the host knows the screen has no keyboard or mouse and says so.
  static bool LastInputWasTouch() { return lastInputWasTouch_; }
  static void SetLastInputWasTouch(bool touch) { lastInputWasTouch_ = touch; }

  // True while an input field is being edited: the window layer turns SDL text input on.
  static bool TextInputWanted() { return textInputWanted_; }
  static void SetTextInputWanted(bool wanted) { textInputWanted_ = wanted; }

  // Applies what was fed since the last call. Run by the UI's Input-phase system.
  static void BeginFrame();
  // Forgets everything (fed, held and per-frame state).
  static void Clear();

 private:
  inline static bool textInputWanted_ = false;
  inline static bool lastInputWasTouch_ = false;
};

}  // namespace tov::ui
