#pragma once
// A picture or a solid (optionally rounded) shape, with a fill amount for bars, timers and
// loading wheels.
//
// What it shows, in this order:
//   sprite       a shared picture, if set;
//   spriteName   "circle" (a solid disc: the rect with fully rounded corners), or a name
//                registered with SpriteLibrary (procedural pictures made by the content);
//   otherwise    a solid rect with `cornerRadius` rounded corners.
// The colour multiplies the picture (or is the shape's colour).
#include <memory>
#include <string>
#include <string_view>

#include "platform/render/image.h"
#include "platform/ui/graphic.h"

namespace tov::ui {

// Named pictures shared by every scene (coin frames, icons). Registration replaces an
// earlier picture of the same name; names stay registered for the whole run.
class SpriteLibrary {
 public:
  static void Register(const std::string& name, std::shared_ptr<const tov::Image> picture);
  // nullptr when the name is unknown.
  static std::shared_ptr<const tov::Image> Find(std::string_view name);
};

class Image : public Graphic {
 public:
  static constexpr std::string_view kCircle = "circle";

  std::shared_ptr<const tov::Image> sprite;
  std::string spriteName;
  FillMethod fillMethod = FillMethod::None;
  // Horizontal: 0 fills from the left, 1 from the right. Vertical: 0 from the bottom,
  // 1 from the top. Radial360: the start: 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;  // fit a sprite inside the rect without stretching it
  float cornerRadius = 0.0f;    // reference pixels, for shapes without a picture
  // A copy of the shape drawn first, offset (reference pixels, y down) in this colour:
  // the raised edge of a button or the soft shadow of a panel. Alpha 0 draws none.
  glm::vec4 shadowColor{0.0f};
  glm::vec2 shadowOffset{0.0f, 6.0f};

  float fillAmount() const { return fillAmount_; }
  void fillAmount(float amount);  // kept within 0..1

  // The picture drawn, if any (sprite, then a registered name).
  std::shared_ptr<const tov::Image> Picture() const;

  void Paint(UiPainter& painter, const PaintContext& context) override;

 private:
  float fillAmount_ = 1.0f;
};

}  // namespace tov::ui
