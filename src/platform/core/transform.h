#pragma once
// Position, rotation and scale in a parent–child hierarchy.
// Axes: y is up. A yaw of g degrees faces (sin g, 0, cos g): yaw 0 faces +z, yaw 90 faces +x.
// Euler angles (degrees) compose as z first, then x, then y: q = qy * qx * qz.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>
#include <vector>

#include "platform/core/ref.h"

namespace tov {

class GameObject;

enum class Space { Self, World };

class Transform : public Object {
 public:
  explicit Transform(GameObject* owner) : gameObject_(owner) {}
  ~Transform() override;
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject* gameObject() const { return gameObject_; }

  // Local values, relative to the parent.
  const glm::vec3& localPosition() const { return localPosition_; }
  void localPosition(const glm::vec3& p);
  const glm::quat& localRotation() const { return localRotation_; }
  void localRotation(const glm::quat& q);
  const glm::vec3& localScale() const { return localScale_; }
  void localScale(const glm::vec3& s);
  glm::vec3 localEulerAngles() const;
  void localEulerAngles(const glm::vec3& degrees);

  // World values.
  glm::vec3 position() const;
  void position(const glm::vec3& p);
  glm::quat rotation() const;
  void rotation(const glm::quat& q);
  glm::vec3 eulerAngles() const;  // each in [0, 360)
  void eulerAngles(const glm::vec3& degrees);
  glm::vec3 lossyScale() const;

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

  const glm::mat4& localToWorldMatrix() const;
  glm::mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  glm::vec3 TransformDirection(const glm::vec3& d) const { return rotation() * d; }
  glm::vec3 InverseTransformDirection(const glm::vec3& d) const;

  void Translate(const glm::vec3& delta, Space space = Space::Self);
  void Rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);
  void Rotate(const glm::vec3& axis, float degrees, Space space = Space::Self);
  void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

  // Hierarchy.
  Transform* parent() const { return parent_; }
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  // A direct child by name, or a path "a/b/c" below this transform.
  Transform* Find(std::string_view nameOrPath) const;
  bool IsChildOf(const Transform* ancestor) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  // Set on every change to this transform or an ancestor; the engine never clears it.
  bool hasChanged = false;
  // Bumped on every change of the world matrix (own or inherited); cheap change tracking
  // for systems that mirror transforms (physics, rendering).
  std::uint64_t worldVersion() const { return worldVersion_; }
  // Bumped whenever any transform anywhere changes: lets a mirror skip its scan when
  // nothing moved since it last looked.
  static std::uint64_t GlobalChangeCount() { return globalChanges_; }
  // Bumped whenever any transform changes parent: whatever a mirror worked out from the
  // ancestors of a transform stays true until this moves.
  static std::uint64_t HierarchyChangeCount() { return hierarchyChanges_; }

  // A watched transform enters the moved list at its first change (own or inherited) after
  // the list was last taken, so that its one mirror (physics) revisits only what moved.
  // Watches nest: each WatchMoves(true) is undone by one WatchMoves(false).
  void WatchMoves(bool watch) { watchers_ += watch ? 1 : -1; }
  // Hands over the transforms moved since the last call, each once, and starts a new list.
  static void TakeMoved(std::vector<Transform*>& out);

 private:
  friend class World;
  void Changed();
  std::vector<Transform*>& SiblingList();

  GameObject* gameObject_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  mutable glm::mat4 world_{1.0f};
  mutable bool worldDirty_ = true;
  std::uint64_t worldVersion_ = 0;
  int watchers_ = 0;
  bool inMoved_ = false;
  inline static std::uint64_t globalChanges_ = 0;
  inline static std::uint64_t hierarchyChanges_ = 0;
  static std::vector<Transform*>& Moved();
};

// Euler helpers used by the transform and the tweens.
glm::quat EulerToQuat(const glm::vec3& degrees);
glm::vec3 QuatToEuler(const glm::quat& q);  // each in [0, 360)
float QuatToYaw(const glm::quat& q);        // QuatToEuler(q).y alone, for less work

}  // namespace tov
