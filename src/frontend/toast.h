#pragma once
// A short message that fades in, stays and fades out, in real time. The object carries a
// panel group and has a text label on its first child. The last toast to start is the one
// Show uses.
#include <string>

#include "platform/core/engine.h"

namespace tov::ui {
class CanvasGroup;
class Text;
}  // namespace tov::ui

namespace tov {

class Toast : public Behaviour {
 public:
  int toastDuration = 2;  // seconds fully visible; replaced by every Show
  Ref<ui::Text> toastText;
  std::string message;
  Ref<ui::CanvasGroup> canvasGroup;

  static constexpr float kFadeStep = 0.05f;         // alpha per step: 20 steps from 0 to 1
  static constexpr float kFadeStepSeconds = 0.01f;  // real time per step, at least a frame

  // Shows `s` on the registered toast for `duration` seconds; without a live toast, logs.
  static void Show(const std::string& s, int duration);
  // Hides the registered toast at once (a running fade is not stopped).
  static void Disable();

  void Start() override;
  void LateUpdate() override;

 private:
  inline static Ref<Toast> instance;

  void ShowToast(const std::string& s, int duration);
  Routine MakeToast();
};

}  // namespace tov
