/*
 * Builds the toast: a canvas at order 50 holding a panel with a label and a backing.
 */
#include "content/scene_parts.h"

#include "frontend/toast.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"

namespace tov::content {

GameObject* BuildToast() {
  namespace theme = ui::theme;
  using theme::Place;
  GameObject* canvas = theme::MakeCanvas("Toast Canvas", 50);
  GameObject* toast = theme::MakeElement(canvas->transform(), "Toast",
                                         Place::At({0.5f, 1.0f}, {0.0f, -120.0f}, {900, 110}));
  toast->AddComponent<ui::CanvasGroup>();
  // The label must be the first child; the rounded backing sits behind it as the second.
  ui::Text* text =
      theme::MakeHudLabel(toast->transform(), "Text", "", Place::Fill(12.0f), theme::kFontBody);
  text->wrap = true;
  ui::Image* back = theme::MakeImage(toast->transform(), "Backing", Place::Fill(), theme::kBackdrop,
                                     theme::kRadiusLarge);
  back->raycastTarget = false;
  // Each call moves its object to the front, so the order matters: the backing goes first, then
  // the label passes it, ending with label 0 and backing 1. Swapping the calls would make the
  // backing the first child.
  back->transform()->SetAsFirstSibling();
  text->transform()->SetAsFirstSibling();
  toast->AddComponent<Toast>();
  return toast;
}

}  // namespace tov::content
