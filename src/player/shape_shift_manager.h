#pragma once
// The disguise: shows the shape button while the prop finder holds a prop (or while the
// player is disguised); a press turns the player into a copy of the first found prop, at
// the player's child 1, or back into the character. A disguised player that stands still
// goes on the layer "IgnoreRaycast", out of the enemies' search; walking, or the own
// shape, keeps it on "Player".
#include <nlohmann/json_fwd.hpp>

#include "platform/core/engine.h"

namespace tov {

class FieldOfView;
class PlayerMovement;

class ShapeShiftManager : public Behaviour {
 public:
  static constexpr float kShiftSeconds = 0.3f;  // the copy grows in, the character back
  static constexpr glm::vec3 kCopyOffset{0.0f, -1.0f, 0.0f};  // from the player's centre
  static constexpr float kCopyScaleMall = 1.0f;
  static constexpr float kCopyScaleElsewhere = 1.5f;

  bool canShift = false;
  Ref<GameObject> shiftButton;
  Ref<GameObject> newShape;  // the prop a press would copy
  bool isInOriginalShape = true;
  Ref<FieldOfView> playerFOV;        // found when created
  Ref<PlayerMovement> playerScript;  // found when created

  void ShapeShiftButtonClick();

  void Awake() override;
  void Update() override;

  const char* ReportName() const override { return "ShapeShiftManager"; }
  void Report(nlohmann::json& fields) const override;

 private:
  void ChangeToNewShape();
  void ChangeToOriginal();
  Transform* Player() const;
};

}  // namespace tov
