/*
 * Wraps the sound and panel services so that menu handlers need no null checks of their own; a
 * null panel is ignored.
 */
#include "frontend/menu_calls.h"

#include "frontend/panel_animations.h"

namespace tov::menu {

void PlaySound(SoundManager::SoundType cue) {
  if (SoundManager::instance) SoundManager::instance->PlaySound(cue);
}

void Open(GameObject* panel) {
  if (!panel) return;
  if (PanelAnimations::instance)
    PanelAnimations::instance->OpenPanel(panel);
  else
    panel->SetActive(true);
}

// With an animator the panel stays active until its closing tween ends.
void Close(GameObject* panel) {
  if (!panel) return;
  if (PanelAnimations::instance)
    PanelAnimations::instance->ClosePanel(panel);
  else
    panel->SetActive(false);
}

}  // namespace tov::menu
