#pragma once
// A drop-down list. A click on it (when interactable) opens a list over everything else on
// its canvas, one button per option, above a transparent blocker that covers the screen; a
// click on an option chooses it, a click anywhere else closes the list.
//
// `value` is the chosen option's index. Choosing an option, or setting value from code,
// runs onValueChanged with the new index when the value changed (as a familiar engine
// does); SetValueWithoutNotify changes it silently. The caption label shows the chosen
// option's text.
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/core/ref.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace tov {
class GameObject;
}

namespace tov::ui {

class Text;

class Dropdown : public Selectable {
 public:
  std::vector<std::string> options;
  Ref<Text> captionText;
  UiEvent<int> onValueChanged;

  // The open list's look, in reference pixels.
  float itemHeight = 72.0f;
  float fontSize = 34.0f;
  glm::vec4 listColor;
  glm::vec4 itemColor;
  glm::vec4 chosenItemColor;
  glm::vec4 itemTextColor;

  Dropdown();

  int value() const { return value_; }
  // Kept within the options (0 when there are none); listeners run when it changed.
  void value(int index);
  void SetValueWithoutNotify(int index);
  void AddOptions(const std::vector<std::string>& more);
  void ClearOptions();
  // Shows options[value] on the caption label.
  void RefreshShownValue();

  void Show();
  void Hide();
  bool IsExpanded() const { return static_cast<bool>(list_.value); }
  // The open list's root object ("Dropdown List"), or null.
  GameObject* ListObject() const { return list_.value.get(); }

  void Start() override;
  void OnDisable() override;
  bool OnPointerClick(const PointerEventData& data) override;

 private:
  int Clamped(int index) const;
  void Choose(int index);

  int value_ = 0;
  Transient<Ref<GameObject>> list_;
};

// The open list's full-screen blocker: a click on it closes the list.
class DropdownBlocker : public Behaviour, public PointerHandler {
 public:
  Ref<Dropdown> owner;
  bool OnPointerClick(const PointerEventData& data) override;
};

}  // namespace tov::ui
