#pragma once
// Small helpers on positions and log output.
#include "platform/core/engine.h"

namespace tov {

class ExtentionMethods {
 public:
  ExtentionMethods() = delete;

  // Replace one coordinate of the world position, keeping the other two.
  static void SetX(Transform* transform, float value);
  static void SetY(Transform* transform, float value);
  static void SetZ(Transform* transform, float value);
  // Writes the object's name to the log.
  static void SelectObjectInHirarchy(GameObject* object);
};

}  // namespace tov
