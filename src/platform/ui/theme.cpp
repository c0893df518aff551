/*
 * Builds themed UI elements as object trees. MakeElement creates the object and applies its Place,
 * MakeImage and MakeLabel add a graphic to it, and the larger builders stack controls, masks and
 * child labels on top. They return the component or object a caller goes on to configure, and link
 * controls to their child parts directly instead of leaving them to be looked up by name.
 */
#include "platform/ui/theme.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/joystick.h"
#include "platform/ui/rect_mask.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace tov::ui::theme {

Place Place::Center(glm::vec2 size, glm::vec2 offset) {
  Place p;
  p.size = size;
  p.position = offset;
  return p;
}

Place Place::At(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
  Place p;
  p.anchorMin = p.anchorMax = p.pivot = anchor;
  p.position = position;
  p.size = size;
  return p;
}

// Size is added to the stretched anchor box, so an inset of 8 becomes -16: 8 off each side. The
// default pivot in the middle keeps the inset even.
Place Place::Fill(float inset) {
  Place p;
  p.anchorMin = {0, 0};
  p.anchorMax = {1, 1};
  p.size = glm::vec2(-2.0f * inset);
  return p;
}

// Overwrites all five layout fields, so anything set on the rect earlier is lost.
void Place::ApplyTo(RectTransform& rect) const {
  rect.anchorMin = anchorMin;
  rect.anchorMax = anchorMax;
  rect.pivot = pivot;
  rect.anchoredPosition = position;
  rect.sizeDelta = size;
}

GameObject* MakeCanvas(const std::string& name, int sortOrder) {
  GameObject* go = CreateGameObject(name);
  go->AddComponent<RectTransform>()->Stretch();
  go->AddComponent<Canvas>()->sortOrder = sortOrder;
  return go;
}

// The RectTransform is added here for all elements; without one, StepLayout would give the object
// its parent's whole rect.
GameObject* MakeElement(Transform* parent, const std::string& name, const Place& place) {
  GameObject* go = CreateGameObject(name, parent);
  place.ApplyTo(*go->AddComponent<RectTransform>());
  return go;
}

Image* MakeImage(Transform* parent, const std::string& name, const Place& place, glm::vec4 color,
                 float cornerRadius) {
  auto* image = MakeElement(parent, name, place)->AddComponent<Image>();
  image->color = color;
  image->cornerRadius = cornerRadius;
  return image;
}

// The backdrop is an Image on the root itself, not a child, so that Content remains child 0, where
// ContentOf looks for it.
GameObject* MakePanel(Transform* parent, const std::string& name, glm::vec2 contentSize,
                      bool backdrop) {
  GameObject* panel = MakeElement(parent, name, Place::Fill());
  panel->AddComponent<CanvasGroup>();
  if (backdrop) {
    auto* dim = panel->AddComponent<Image>();
    dim->color = kBackdrop;
  }
  Image* content =
      MakeImage(panel->transform(), "Content", Place::Center(contentSize), kPanel, kRadiusLarge);
  content->shadowColor = kShadow;
  content->shadowOffset = {0.0f, 14.0f};
  return panel;
}

// Goes by child order, not by name: an object placed before Content would be returned in its
// stead. A null or childless panel gives nullptr.
Transform* ContentOf(GameObject* panel) {
  return panel && panel->transform()->childCount() > 0 ? panel->transform()->GetChild(0) : nullptr;
}

Text* MakeLabel(Transform* parent, const std::string& name, const std::string& text,
                const Place& place, float fontSize, glm::vec4 color) {
  auto* label = MakeElement(parent, name, place)->AddComponent<Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->color = color;
  return label;
}

Text* MakeHudLabel(Transform* parent, const std::string& name, const std::string& text,
                   const Place& place, float fontSize) {
  Text* label = MakeLabel(parent, name, text, place, fontSize, kTextLight);
  label->bold = true;
  label->effect = TextEffect::Outline;
  label->effectColor = kOutlineDark;
  label->effectDistance = 3.0f;
  return label;
}

Button* MakeButton(Transform* parent, const std::string& name, const std::string& label,
                   const Place& place, glm::vec4 color) {
  Image* image = MakeImage(parent, name, place, color, kRadiusMedium);
  // A darker lower edge makes the button look raised and pressable.
  image->shadowColor = glm::vec4(glm::vec3(color) * 0.72f, color.a);
  // Positive y is down, so the darker copy shows below the face. For kPrimary its red is 1.00 *
  // 0.72 = 0.72.
  image->shadowOffset = {0.0f, 7.0f};
  auto* button = image->gameObject()->AddComponent<Button>();
  button->targetGraphic = image;
  // Text turns its raycastTarget off, so a press on the label reaches the button's image beneath
  // it.
  Text* text =
      MakeLabel(image->transform(), "Text", label, Place::Fill(8.0f), kFontBody, kTextLight);
  text->bold = true;
  text->wrap = false;
  text->effect = TextEffect::Shadow;
  text->effectColor = glm::vec4(kTextDark.r, kTextDark.g, kTextDark.b, 0.35f);
  return button;
}

InputField* MakeInputField(Transform* parent, const std::string& name,
                           const std::string& placeholder, const Place& place, int characterLimit) {
  Image* image = MakeImage(parent, name, place, kTextLight, kRadiusSmall);
  image->shadowColor = kInset;
  // A negative y moves the shadow up, so it shows at the top rim and the field looks sunken, the
  // reverse of a button.
  image->shadowOffset = {0.0f, -4.0f};
  // The texts below do not wrap, so a long entry would run out of the field without this clip.
  image->gameObject()->AddComponent<RectMask>();
  auto* field = image->gameObject()->AddComponent<InputField>();
  field->targetGraphic = image;
  field->characterLimit = characterLimit;
  Text* hint = MakeLabel(image->transform(), "Placeholder", placeholder, Place::Fill(16.0f),
                         kFontBody, glm::vec4(kTextDark.r, kTextDark.g, kTextDark.b, 0.45f));
  hint->alignment = TextAnchor::MiddleLeft;
  hint->wrap = false;
  // Same inset, font size and alignment as the placeholder, so typed text starts where the hint
  // stood.
  Text* text = MakeLabel(image->transform(), "Text", "", Place::Fill(16.0f), kFontBody, kTextDark);
  text->alignment = TextAnchor::MiddleLeft;
  text->wrap = false;
  // The field reaches its children through these two links. The placeholder is linked as an
  // object, the text as a component.
  field->textComponent = text;
  field->placeholder = hint->gameObject();
  return field;
}

Dropdown* MakeDropdown(Transform* parent, const std::string& name,
                       const std::vector<std::string>& options, const Place& place) {
  Image* image = MakeImage(parent, name, place, kPanelSoft, kRadiusSmall);
  image->shadowColor = glm::vec4(glm::vec3(kPanelSoft) * 0.82f, 1.0f);
  image->shadowOffset = {0.0f, 5.0f};
  auto* dropdown = image->gameObject()->AddComponent<Dropdown>();
  dropdown->targetGraphic = image;
  Text* caption =
      MakeLabel(image->transform(), "Label", "", Place::Fill(16.0f), kFontBody, kTextDark);
  caption->alignment = TextAnchor::MiddleLeft;
  caption->wrap = false;
  // Arrow sizes come from place.size.y, so `place` needs a point anchor: a height of 80 gives a
  // box of 48 and a glyph of 30.4. With Fill the size holds the negative inset instead of a
  // height.
  const float arrow = place.size.y * 0.6f;
  Text* mark = MakeLabel(image->transform(), "Arrow", "\u25BC",
                         Place::At({1.0f, 0.5f}, {-16.0f, 0.0f}, {arrow, arrow}),
                         place.size.y * 0.38f, kPrimary);
  mark->wrap = false;
  dropdown->captionText = caption;
  dropdown->options = options;
  // Comes last, once the caption and the options are both in place.
  dropdown->RefreshShownValue();
  return dropdown;
}

Image* MakeBar(Transform* parent, const std::string& name, const Place& place,
               glm::vec4 fillColor) {
  // The returned fill is a child of this background, so moving or hiding the whole bar means going
  // through the fill's parent.
  Image* back = MakeImage(parent, name + " Background", place, kBarBack, kRadiusSmall);
  back->raycastTarget = false;
  back->gameObject()->AddComponent<RectMask>();
  // The inset of 4 leaves a rim of the background visible around a full bar.
  Image* fill = MakeImage(back->transform(), name, Place::Fill(4.0f), fillColor, kRadiusSmall);
  // Neither part of the bar takes pointers, so presses go to whatever lies behind it.
  fill->raycastTarget = false;
  fill->fillMethod = FillMethod::Horizontal;
  fill->fillAmount(0.0f);
  return fill;
}

namespace {

// The stick's disc with its knob "Handle"; returns the disc.
Image* StickDisc(Transform* parent, const std::string& name, const Place& place,
                 RectTransform** handleRect) {
  // The corner radius is 0 because the circle sprite gives the shape.
  Image* disc = MakeImage(parent, name, place, glm::vec4(1.0f, 1.0f, 1.0f, 0.30f), 0.0f);
  disc->spriteName = std::string(Image::kCircle);
  disc->shadowColor = glm::vec4(kTextDark.r, kTextDark.g, kTextDark.b, 0.14f);
  // The smaller side keeps the knob round and inside the disc: a 300 by 200 place gives a knob of
  // 90. Like the dropdown's arrow, this needs a point-anchored place.
  const float knob = std::min(place.size.x, place.size.y) * 0.45f;
  Image* handle = MakeImage(disc->transform(), "Handle", Place::Center({knob, knob}),
                            glm::vec4(1.0f, 1.0f, 1.0f, 0.85f), 0.0f);
  handle->spriteName = std::string(Image::kCircle);
  // Presses on the knob fall through to what lies under it, so the knob never takes them from the
  // stick.
  handle->raycastTarget = false;
  *handleRect = handle->gameObject()->GetComponent<RectTransform>();
  return disc;
}

}  // namespace

Joystick* MakeJoystick(Transform* parent, const std::string& name, const Place& place) {
  RectTransform* handle = nullptr;
  Image* disc = StickDisc(parent, name, place, &handle);
  // The stick sits on the disc's own object, so only presses that land on the disc can start it.
  auto* stick = disc->gameObject()->AddComponent<Joystick>();
  stick->handle = handle;
  return stick;
}

Joystick* MakeFloatingJoystick(Transform* parent, const std::string& name, const Place& area,
                               const Place& disc) {
  // Invisible, but it takes the presses.
  Image* zone = MakeImage(parent, name, area, glm::vec4(1.0f, 1.0f, 1.0f, 0.0f), 0.0f);
  RectTransform* handle = nullptr;
  // The disc is a child of the zone, so `disc` is anchored within the area, not within `parent`.
  Image* background = StickDisc(zone->transform(), "Background", disc, &handle);
  // Leaves the zone as the one graphic here that takes presses, over the disc as well as beside
  // it.
  background->raycastTarget = false;
  // On the zone, not the disc as in MakeJoystick, so that a press anywhere in the area reaches the
  // stick.
  auto* stick = zone->gameObject()->AddComponent<Joystick>();
  stick->floating = true;
  stick->background = background->gameObject()->GetComponent<RectTransform>();
  stick->handle = handle;
  return stick;
}

}  // namespace tov::ui::theme
