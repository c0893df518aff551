#pragma once
// A keyboard shortcut for the button on the same object: when `key` goes down the button
// is pressed as a click would press it, but only while it is shown and interactable and
// no input field is being edited (then the key is text).
//
// `hint`, the label that names the key, shows only while the player plays with keys or a
// mouse: after a touch (Input::LastInputWasTouch) a key name under a button means nothing,
// and the next key press brings it back.
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace tov {
class GameObject;
}

namespace tov::ui {

class KeyShortcut : public Behaviour {
 public:
  std::string key;  // as Input names keys: "e", "space", ...
  Ref<GameObject> hint;

  void OnEnable() override;
  void Update() override;

 private:
  void ShowHint() const;
};

}  // namespace tov::ui
