#pragma once
// Controls a whole subtree at once (a panel, a toast):
//   alpha            multiplies the drawing of everything under it (0 draws nothing);
//   interactable     false makes every control under it non-interactable;
//   blocksRaycasts   false lets pointers pass through: nothing under it receives pointer
//                    events or hides what lies below from them.
// Groups nest: alphas multiply, and any group saying false wins. Alpha does not change
// what pointers hit; an invisible panel that still blocks raycasts still catches clicks.
#include "platform/core/component.h"

namespace tov {
class GameObject;
}

namespace tov::ui {

class CanvasGroup : public Behaviour {
 public:
  bool interactable = true;
  bool blocksRaycasts = true;

  float alpha() const { return alpha_; }
  void alpha(float value);  // clamped to 0..1

  // The combined values of the enabled groups on `object` and its ancestors.
  static float GroupAlpha(const GameObject& object);
  static bool GroupInteractable(const GameObject& object);
  static bool GroupBlocksRaycasts(const GameObject& object);

 private:
  float alpha_ = 1.0f;
};

}  // namespace tov::ui
