/*
 * Shows one message at a time on the registered toast. Show hands the text to ShowToast, which
 * restarts the MakeToast coroutine; that fades the canvas group in, waits and fades it out. Start
 * must have run first, since it registers the instance and finds the group and label.
 */
#include "frontend/toast.h"

#include <cmath>

#include "platform/ui/canvas_group.h"
#include "platform/ui/text.h"

namespace tov {

namespace {
// One fade step, snapped to the step grid so that float sums never leave the alpha a hair
// short of 1 (which would cost a 21st step).
float NextAlpha(float alpha, float step) {
  // The step may be negative, the grid not: from 1 with -0.05, 0.95 / 0.05 rounds to 19, giving
  // 0.95 again.
  const float grid = std::fabs(step);
  return std::round((alpha + step) / grid) * grid;
}
}  // namespace

void Toast::Show(const std::string& s, int duration) {
  if (!instance || instance->isBeingDestroyed()) {
    Debug::Log("There is no toast object in the scene.");
    return;
  }
  instance->ShowToast(s, duration);
}

void Toast::Disable() {
  if (instance && instance->canvasGroup) instance->canvasGroup->alpha(0.0f);
}

void Toast::Start() {
  instance = this;
  canvasGroup = GetComponent<ui::CanvasGroup>();
  if (canvasGroup) {
    // The toast stays in the scene while invisible, so it must not catch clicks meant for controls
    // beneath it.
    canvasGroup->blocksRaycasts = false;
    canvasGroup->interactable = false;
    canvasGroup->alpha(0.0f);
  } else {
    Debug::Log("Toast: the toast object " + gameObject()->name + " has no panel group");
  }
  if (transform()->childCount() > 0)
    toastText = transform()->GetChild(0)->gameObject()->GetComponent<ui::Text>();
  if (!toastText) Debug::Log("Toast: the toast object " + gameObject()->name + " has no label");
  transform()->SetAsLastSibling();
}

void Toast::LateUpdate() {
  if (toastText) toastText->text = message;
}

void Toast::ShowToast(const std::string& s, int duration) {
  message = s;
  toastDuration = duration;
  // Without this the old fade would go on changing the same alpha as the new one.
  StopCoroutine("MakeToast");
  StartCoroutine("MakeToast", MakeToast());
}

Routine Toast::MakeToast() {
  if (toastText) toastText->text = message;
  if (!canvasGroup) co_return;
  canvasGroup->alpha(0.0f);
  // The group is tested again after each wait because it may be destroyed meanwhile.
  while (canvasGroup && canvasGroup->alpha() < 1.0f) {
    canvasGroup->alpha(NextAlpha(canvasGroup->alpha(), kFadeStep));
    co_await WaitForSecondsRealtime{kFadeStepSeconds};
  }
  co_await WaitForSecondsRealtime{static_cast<float>(toastDuration)};
  while (canvasGroup && canvasGroup->alpha() > 0.0f) {
    canvasGroup->alpha(NextAlpha(canvasGroup->alpha(), -kFadeStep));
    co_await WaitForSecondsRealtime{kFadeStepSeconds};
  }
}

}  // namespace tov
