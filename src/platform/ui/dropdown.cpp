/*
 * Keeps a chosen index in step with a caption and builds the open list from scratch each time it
 * is shown. Show creates a root under the outermost canvas holding a full-screen blocker and a
 * content panel with one button per option; list_ refers to that root and doubles as the expanded
 * flag. An option's button leads to Choose, which closes the list before setting the value, while
 * the blocker and disabling the control just close it.
 */
#include "platform/ui/dropdown.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"

namespace tov::ui {

Dropdown::Dropdown()
    : listColor(theme::kPanel),
      itemColor(theme::kPanelSoft),
      chosenItemColor(theme::kAccent),
      itemTextColor(theme::kTextDark) {}

int Dropdown::Clamped(int index) const {
  // An empty list must return early, because the upper bound would be -1, below the lower one;
  // with three options, index 7 becomes 2.
  if (options.empty()) return 0;
  return std::clamp(index, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::SetValueWithoutNotify(int index) {
  value_ = Clamped(index);
  RefreshShownValue();
}

void Dropdown::value(int index) {
  const int before = value_;
  SetValueWithoutNotify(index);
  // Compares after clamping: with three options and value 2, setting 9 gives 2 again and no
  // listener runs.
  if (value_ != before) onValueChanged.Invoke(value_);
}

void Dropdown::AddOptions(const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options.clear();
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  // The options vector is public, so it can shrink without value_ following; an index past its end
  // shows a blank caption instead of reading out of bounds.
  if (Text* caption = captionText.get())
    caption->text =
        value_ < static_cast<int>(options.size()) ? options[static_cast<std::size_t>(value_)] : "";
}

void Dropdown::Start() { RefreshShownValue(); }

void Dropdown::OnDisable() {
  Selectable::OnDisable();
  Hide();
}

bool Dropdown::OnPointerClick(const PointerEventData&) {
  if (!IsInteractable()) return false;
  if (IsExpanded()) {
    Hide();
  } else {
    Show();
  }
  return true;
}

void Dropdown::Choose(int index) {
  // Closing comes before the value change, so a listener that reopens the list does not have it
  // closed again here.
  Hide();
  EventSystem::current()->SetSelectedGameObject(gameObject());
  value(index);
}

void Dropdown::Hide() {
  if (GameObject* list = list_.value.get()) {
    list->SetActive(false);
    Destroy(list);
  }
  list_.value = nullptr;
}

void Dropdown::Show() {
  if (IsExpanded() || !IsInteractable()) return;
  // The list goes on top of the root canvas, placed just below the control.
  GameObject* canvas = nullptr;
  // The walk does not stop at the first canvas; each one found higher up replaces the last,
  // leaving the outermost.
  for (Transform* t = transform(); t; t = t->parent())
    if (t->gameObject()->GetComponent<Canvas>()) canvas = t->gameObject();
  auto* own = GetComponent<RectTransform>();
  if (!canvas || !own) return;
  const float s = Canvas::ScaleFactor();
  const PixelRect r = own->ScreenRect();
  // Converts screen pixels to reference pixels: on a 1280×720 screen s is 2/3, so a control 200
  // pixels wide gives a list 300 wide.
  const glm::vec2 pos(r.x / s, r.y / s), size(r.w / s, r.h / s);
  const float pad = 8.0f;
  const float listHeight = static_cast<float>(options.size()) * itemHeight + 2.0f * pad;

  GameObject* list = CreateGameObject("Dropdown List", canvas->transform());
  list->AddComponent<RectTransform>()->Stretch();
  list_.value = list;

  // Created before the content so that it lies beneath it: options get their own clicks and the
  // blocker gets the rest. Its Image draws nothing but gives raycasts a graphic to hit.
  GameObject* blocker = CreateGameObject("Blocker", list->transform());
  blocker->AddComponent<RectTransform>()->Stretch();
  blocker->AddComponent<Image>()->color = glm::vec4(0.0f);
  blocker->AddComponent<DropdownBlocker>()->owner = this;

  GameObject* content = CreateGameObject("Content", list->transform());
  auto* contentRect = content->AddComponent<RectTransform>();
  float top = pos.y + size.y;
  // Flips the list above the control when it would pass the canvas bottom. Five options need 5 *
  // 72 + 16 = 376; below a control at y 900 with height 80 they would end at 1356 on a 1080
  // canvas, so top becomes 524.
  if (top + listHeight > Canvas::CanvasRect().size.y) top = std::max(0.0f, pos.y - listHeight);
  contentRect->Place({0, 0}, {pos.x, top}, {size.x, listHeight});
  auto* bg = content->AddComponent<Image>();
  bg->color = listColor;
  bg->cornerRadius = theme::kRadiusSmall;

  for (std::size_t i = 0; i < options.size(); ++i) {
    const int index = static_cast<int>(i);
    GameObject* item =
        CreateGameObject("Item " + std::to_string(i) + ": " + options[i], content->transform());
    auto* rt = item->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 0};
    rt->pivot = {0.5f, 0.0f};
    rt->anchoredPosition = {0.0f, pad + static_cast<float>(i) * itemHeight};
    // The anchors span the panel's width, so the negative x insets the item by pad on both sides;
    // at the default height each item is 68 tall in a 72 step, leaving a gap of 4.
    rt->sizeDelta = {-2.0f * pad, itemHeight - 4.0f};
    auto* image = item->AddComponent<Image>();
    image->color = index == value_ ? chosenItemColor : itemColor;
    image->cornerRadius = theme::kRadiusSmall;
    auto* button = item->AddComponent<Button>();
    button->onClick.AddListener([self = Ref<Dropdown>(this), index] {
      if (self) self->Choose(index);
    });
    GameObject* labelObject = CreateGameObject("Item Label", item->transform());
    labelObject->AddComponent<RectTransform>()->Stretch(12.0f);
    auto* label = labelObject->AddComponent<Text>();
    label->text = options[i];
    label->fontSize = fontSize;
    label->color = itemTextColor;
    label->wrap = false;
  }
}

bool DropdownBlocker::OnPointerClick(const PointerEventData&) {
  if (Dropdown* d = owner.get()) d->Hide();
  return true;
}

}  // namespace tov::ui
