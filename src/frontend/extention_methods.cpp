/*
 * Changes one coordinate of a transform's position and leaves the other two as they were, or logs
 * an object's name; a null pointer makes each call do nothing.
 */
#include "frontend/extention_methods.h"

namespace tov {

void ExtentionMethods::SetX(Transform* transform, float value) {
  if (!transform) return;
  // This is a copy: the transform moves only when it is written back.
  glm::vec3 p = transform->position();
  p.x = value;
  transform->position(p);
}

void ExtentionMethods::SetY(Transform* transform, float value) {
  if (!transform) return;
  glm::vec3 p = transform->position();
  p.y = value;
  transform->position(p);
}

void ExtentionMethods::SetZ(Transform* transform, float value) {
  if (!transform) return;
  glm::vec3 p = transform->position();
  p.z = value;
  transform->position(p);
}

void ExtentionMethods::SelectObjectInHirarchy(GameObject* object) {
  if (!object) return;
  Debug::Log(object->name);
}

}  // namespace tov
