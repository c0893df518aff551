#pragma once
// A keyboard shortcut for the button on the same object: when `key` goes down the button
// is pressed as a click would press it, but only while it is shown and interactable and
// no input field is being edited (then the key is text).
#include <string>

#include "platform/core/component.h"

namespace tov::ui {

class KeyShortcut : public Behaviour {
 public:
  std::string key;  // as Input names keys: "e", "space", ...

  void Update() override;
};

}  // namespace tov::ui
