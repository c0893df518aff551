#pragma once
// The game's UI look and the builders that make themed elements as object trees. Scene
// builders use these so every panel, button and label looks alike.
//
// Palette: a warm orange for primary actions, a fresh teal accent, a sunny yellow for
// rewards, soft cream panels over a dim backdrop, and dark text (white text with a dark
// outline where it sits over the 3D view).
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace tov {
class GameObject;
class Transform;
}  // namespace tov

namespace tov::ui {
class Button;
class Dropdown;
class Image;
class InputField;
class Joystick;
class RectTransform;
class Text;
}  // namespace tov::ui

namespace tov::ui::theme {

// Colours (linear 0..1 RGBA).
inline constexpr glm::vec4 kPrimary{1.00f, 0.56f, 0.24f, 1.0f};  // warm orange
inline constexpr glm::vec4 kPrimaryDark{0.88f, 0.40f, 0.13f, 1.0f};
inline constexpr glm::vec4 kAccent{0.16f, 0.77f, 0.69f, 1.0f};  // fresh teal
inline constexpr glm::vec4 kReward{1.00f, 0.82f, 0.29f, 1.0f};  // sunny yellow
inline constexpr glm::vec4 kDanger{0.94f, 0.33f, 0.36f, 1.0f};  // coral
inline constexpr glm::vec4 kSuccess{0.38f, 0.78f, 0.38f, 1.0f};
inline constexpr glm::vec4 kPanel{1.00f, 0.97f, 0.91f, 0.97f};  // soft cream
inline constexpr glm::vec4 kPanelSoft{1.00f, 0.92f, 0.80f, 1.0f};
inline constexpr glm::vec4 kBackdrop{0.10f, 0.11f, 0.20f, 0.55f};  // dims what is behind a panel
inline constexpr glm::vec4 kBarBack{0.17f, 0.18f, 0.28f, 0.22f};
inline constexpr glm::vec4 kTextDark{0.17f, 0.18f, 0.28f, 1.0f};
inline constexpr glm::vec4 kTextLight{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr glm::vec4 kOutlineDark{0.10f, 0.10f, 0.18f, 0.85f};
inline constexpr glm::vec4 kOutlineLight{1.0f, 1.0f, 1.0f, 0.9f};
inline constexpr glm::vec4 kShadow{0.10f, 0.11f, 0.20f, 0.18f};  // under panels
inline constexpr glm::vec4 kInset{0.17f, 0.18f, 0.28f, 0.16f};   // the top rim of a field

// Corner radii, reference pixels.
inline constexpr float kRadiusSmall = 12.0f;
inline constexpr float kRadiusMedium = 24.0f;
inline constexpr float kRadiusLarge = 40.0f;

// Font sizes, reference pixels. Each heading level is kTitleScale times the one below.
inline constexpr float kFontSmall = 28.0f;
inline constexpr float kFontBody = 36.0f;
inline constexpr float kTitleScale = 1.5f;
inline constexpr float kFontHeading = kFontBody * kTitleScale;              // 54
inline constexpr float kFontTitle = kFontBody * kTitleScale * kTitleScale;  // 81

// Where an element sits in its parent (reference pixels, y down; see RectTransform).
struct Place {
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 position{0.0f};
  glm::vec2 size{100.0f, 100.0f};

  // Centred in the parent, moved by `offset`.
  static Place Center(glm::vec2 size, glm::vec2 offset = {0.0f, 0.0f});
  // Anchor and pivot at the same point of the parent ((0,0) top-left, (1,1) bottom-right).
  static Place At(glm::vec2 anchor, glm::vec2 position, glm::vec2 size);
  // Fills the parent, inset on every side.
  static Place Fill(float inset = 0.0f);
  void ApplyTo(RectTransform& rect) const;
};

// A root canvas object with its canvas.
GameObject* MakeCanvas(const std::string& name, int sortOrder = 0);
// A bare element (RectTransform only).
GameObject* MakeElement(Transform* parent, const std::string& name, const Place& place);
Image* MakeImage(Transform* parent, const std::string& name, const Place& place,
                 glm::vec4 color = kPanel, float cornerRadius = kRadiusMedium);
// A panel as the panel animations expect it: the returned root fills its parent and
// carries a CanvasGroup (and, with a backdrop, a dim Image that blocks what is behind);
// its first child "Content" is the centred, rounded panel that holds everything else and
// is the part that scales when the panel opens.
GameObject* MakePanel(Transform* parent, const std::string& name, glm::vec2 contentSize,
                      bool backdrop = true);
// The panel's content object (its first child).
Transform* ContentOf(GameObject* panel);
Text* MakeLabel(Transform* parent, const std::string& name, const std::string& text,
                const Place& place, float fontSize = kFontBody, glm::vec4 color = kTextDark);
// A label that reads over the 3D view: white, bold, with a dark outline.
Text* MakeHudLabel(Transform* parent, const std::string& name, const std::string& text,
                   const Place& place, float fontSize = kFontHeading);
// A rounded button with a label child "Text".
Button* MakeButton(Transform* parent, const std::string& name, const std::string& label,
                   const Place& place, glm::vec4 color = kPrimary);
// An input field with children "Text" and "Placeholder".
InputField* MakeInputField(Transform* parent, const std::string& name,
                           const std::string& placeholder, const Place& place,
                           int characterLimit = 16);
// A drop-down with a caption child "Label" and an arrow label "Arrow".
Dropdown* MakeDropdown(Transform* parent, const std::string& name,
                       const std::vector<std::string>& options, const Place& place);
// A progress bar: a rounded background object "<name> Background" with a child `name`,
// the fill image (filled from the left, empty at first), which is returned. The fill
// carries the name so that it can be found as the field that refers to it.
Image* MakeBar(Transform* parent, const std::string& name, const Place& place,
               glm::vec4 fillColor = kAccent);
// An on-screen stick: a translucent disc with a child "Handle".
Joystick* MakeJoystick(Transform* parent, const std::string& name, const Place& place);
// A floating stick: an invisible touch area `area` whose disc "Background" (with its
// "Handle") rests at `disc` inside the area and comes to where a press lands.
Joystick* MakeFloatingJoystick(Transform* parent, const std::string& name, const Place& area,
                               const Place& disc);

}  // namespace tov::ui::theme
