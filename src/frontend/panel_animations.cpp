/*
 * Animates panels by scaling their first child, while the panel object itself is what gets
 * switched on and off. Opening activates the panel first and then grows the content; closing
 * shrinks the content and deactivates the panel when the tween completes. Both cancel the child's
 * running scale tween, so the latest call wins.
 */
#include "frontend/panel_animations.h"

#include "platform/tween/tween.h"
#include "platform/ui/canvas_group.h"

namespace tov {

void PanelAnimations::Awake() {
  // An animator on its way out (the scene being left) no longer counts as registered.
  if (!instance || instance->isBeingDestroyed()) instance = this;
}

// Null means nothing to animate; OpenPanel and ClosePanel then return and leave the panel's active
// state as it was.
GameObject* PanelAnimations::FirstChildOf(GameObject* panel) {
  if (!panel) {
    Debug::Log("PanelAnimations: no panel given");
    return nullptr;
  }
  if (panel->transform()->childCount() == 0) {
    Debug::Log("PanelAnimations: the panel " + panel->name + " has no content to animate");
    return nullptr;
  }
  return panel->transform()->GetChild(0)->gameObject();
}

void PanelAnimations::OpenPanel(GameObject* panel) {
  GameObject* target = FirstChildOf(panel);
  if (!target) return;
  // A close still running would hide the panel when it ends: the panel must end up open.
  Tween::Cancel(target, TweenChannel::Scale);
  // Set before the panel is activated, so the content does not appear at its old scale first.
  target->transform()->localScale(glm::vec3(0.5f));
  panel->SetActive(true);
  Tween::ScaleTo(target, glm::vec3(1.0f), time).setEase(easeType).setIgnoreTimeScale(true);
}

void PanelAnimations::ClosePanel(GameObject* panel) {
  GameObject* target = FirstChildOf(panel);
  if (!target) return;
  // Stops an opening still in progress, which would pull the scale back towards 1.
  Tween::Cancel(target, TweenChannel::Scale);
  Tween::ScaleTo(target, glm::vec3(0.7f), time)
      .setEase(easeType)
      .setIgnoreTimeScale(true)
      .setOnComplete([self = Ref<PanelAnimations>(this), panelRef = Ref<GameObject>(panel)] {
        // Either object can be destroyed before the tween ends, so both are checked.
        if (self && panelRef) self->DeactiveObject(panelRef.get());
      });
}

void PanelAnimations::DeactiveObject(GameObject* panel) {
  if (panel) panel->SetActive(false);
}

void PanelAnimations::AlphaAnimation(float from, float to) {
  Tween::ValueTo(gameObject(), from, to, time)
      .setEase(easeType)
      .setIgnoreTimeScale(true)
      .setOnUpdate([self = Ref<PanelAnimations>(this)](float value) {
        if (self) self->ChangeAlpha(value);
      });
}

void PanelAnimations::ChangeAlpha(float value) {
  if (openPanelCG) openPanelCG->alpha(openPanelCG->alpha() + value);
  if (closePanelCG) closePanelCG->alpha(closePanelCG->alpha() - value);
}

}  // namespace tov
