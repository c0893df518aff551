#pragma once
// The scene's panel animator: opening pops a panel's first child up from half size,
// closing shrinks it to 0.7 and then hides the panel. Runs in real time, so it also plays
// while the game is paused. One per scene; the first live one registers.
#include "platform/core/engine.h"
#include "platform/tween/ease.h"

namespace tov::ui {
class CanvasGroup;
}

namespace tov {

class PanelAnimations : public Behaviour {
 public:
  inline static Ref<PanelAnimations> instance;

  float time = 0.2f;  // seconds of every open, close and alpha tween
  Ease easeType = Ease::Linear;
  Ref<ui::CanvasGroup> openPanelCG;   // may be empty
  Ref<ui::CanvasGroup> closePanelCG;  // may be empty

  // `panel`'s first child holds the visible content and is the part that scales.
  void OpenPanel(GameObject* panel);
  void ClosePanel(GameObject* panel);
  void DeactiveObject(GameObject* panel);
  // Tweens a value from `from` to `to`, feeding every step into ChangeAlpha.
  void AlphaAnimation(float from, float to);
  // Adds `value` to openPanelCG's alpha and subtracts it from closePanelCG's.
  void ChangeAlpha(float value);

  void Awake() override;

 private:
  static GameObject* FirstChildOf(GameObject* panel);
};

}  // namespace tov
