#pragma once
// Pieces both scenes build the same way: button bindings to a scene component, and the
// toast.
#include "platform/core/engine.h"
#include "platform/ui/button.h"

namespace tov::content {

// The button's scene listener calls `action` on `target` while the target lives.
template <class T>
void BindTo(ui::Button* button, T* target, void (*action)(T&)) {
  button->onClick.AddSceneListener([ref = Ref<T>(target), action] {
    if (ref) action(*ref);
  });
}

// The scene's toast on a canvas of its own above the others: an object "Toast" with a
// panel group, its label "Text" as the first child and a rounded backing behind it.
GameObject* BuildToast();

}  // namespace tov::content
