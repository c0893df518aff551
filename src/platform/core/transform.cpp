/*
 * Keeps position, rotation and scale relative to a parent and derives world values from them.
 * Setters store a local value and call Changed, which marks the cached matrix of this transform
 * and its descendants as stale; localToWorldMatrix rebuilds it when next asked. World setters
 * convert into the parent's space and go through the local ones. SiblingList gives the list a
 * transform sits in, either its parent's children or the world's roots, and the hierarchy methods
 * edit that list.
 */
#include "platform/core/transform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/game_object.h"
#include "platform/core/world.h"

namespace tov {

namespace {
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  // Values this close to 360 become 0, so a tiny negative angle does not read as a full turn.
  // Examples: -90 gives 270, 450 gives 90, -0.00001 gives 0.
  if (d >= 360.0f - 1e-4f) d = 0.0f;
  return d;
}

// The y of QuatToEuler from the rotation's matrix.
float YawOf(const glm::mat3& m) {
  // sin y cos x, cos y cos x; at gimbal lock (x near +-90) z is folded into y.
  const float y =
      std::abs(m[2][1]) < 0.9999f ? std::atan2(m[2][0], m[2][2]) : std::atan2(-m[0][2], m[0][0]);
  return Wrap360(glm::degrees(y));
}
}  // namespace

glm::quat EulerToQuat(const glm::vec3& degrees) {
  glm::vec3 r = glm::radians(degrees);
  glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return qy * qx * qz;
}

glm::vec3 QuatToEuler(const glm::quat& qIn) {
  // R = Ry * Rx * Rz; the elements below come from multiplying those out.
  glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
  // glm is column-major: m[col][row].
  float m12 = m[2][1];  // row 1, col 2 = -sin x
  // Rounding can push the element just past 1, where asin returns NaN, hence the clamp. asin
  // covers only -90 to 90, so other inputs come back as an equal rotation with different angles:
  // (100, 0, 0) returns as (80, 180, 180).
  float x = std::asin(std::clamp(-m12, -1.0f, 1.0f));
  const float z = std::abs(m12) < 0.9999f
                      ? std::atan2(m[0][1], m[1][1])  // cos x sin z, cos x cos z
                      : 0.0f;
  return {Wrap360(glm::degrees(x)), YawOf(m), Wrap360(glm::degrees(z))};
}

float QuatToYaw(const glm::quat& q) { return YawOf(glm::mat3_cast(glm::normalize(q))); }

std::vector<Transform*>& Transform::Moved() {
  // Never freed: transforms still alive at exit leave it from their destructors.
  static auto* moved = new std::vector<Transform*>();
  return *moved;
}

Transform::~Transform() {
  // Without this the moved list would keep a dangling pointer. Lists already handed out by
  // TakeMoved are not updated, so their pointers must be used before the transforms die.
  if (inMoved_) std::erase(Moved(), this);
}

void Transform::TakeMoved(std::vector<Transform*>& out) {
  // The two lists trade storage, so taking them every frame allocates nothing.
  out.swap(Moved());
  Moved().clear();
  // Clearing the flag lets each transform enter the new list at its next change.
  for (Transform* t : out) t->inMoved_ = false;
}

void Transform::Changed() {
  ++globalChanges_;
  hasChanged = true;
  worldDirty_ = true;
  ++worldVersion_;
  if (watchers_ > 0 && !inMoved_) {
    inMoved_ = true;
    Moved().push_back(this);
  }
  // Children are visited even if already stale, because each change must also raise their versions
  // and enter watched ones in the moved list.
  for (Transform* c : children_) c->Changed();
}

void Transform::localPosition(const glm::vec3& p) {
  localPosition_ = p;
  Changed();
}
void Transform::localRotation(const glm::quat& q) {
  localRotation_ = glm::normalize(q);
  Changed();
}
void Transform::localScale(const glm::vec3& s) {
  localScale_ = s;
  Changed();
}
glm::vec3 Transform::localEulerAngles() const { return QuatToEuler(localRotation_); }
void Transform::localEulerAngles(const glm::vec3& degrees) { localRotation(EulerToQuat(degrees)); }

const glm::mat4& Transform::localToWorldMatrix() const {
  // A const call may write the cache here. A clean matrix can be returned without asking the
  // parent, since a change above would have marked this one stale too.
  if (worldDirty_) {
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) *
                      glm::mat4_cast(localRotation_) * glm::scale(glm::mat4(1.0f), localScale_);
    world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
    worldDirty_ = false;
  }
  return world_;
}

glm::vec3 Transform::position() const { return glm::vec3(localToWorldMatrix()[3]); }
void Transform::position(const glm::vec3& p) {
  localPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

glm::quat Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}
void Transform::rotation(const glm::quat& q) {
  localRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}
glm::vec3 Transform::eulerAngles() const { return QuatToEuler(rotation()); }
void Transform::eulerAngles(const glm::vec3& degrees) { rotation(EulerToQuat(degrees)); }

glm::vec3 Transform::lossyScale() const {
  // Multiplied per axis, so rotation between unevenly scaled ancestors is left out; only the
  // matrix carries that.
  return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(glm::inverse(localToWorldMatrix()) * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const {
  return glm::inverse(rotation()) * d;
}

void Transform::Translate(const glm::vec3& delta, Space space) {
  // Self turns the delta but does not scale it: at yaw 90, (0, 0, 2) moves the transform 2 units
  // along world +x.
  position(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::Rotate(const glm::vec3& eulerDegrees, Space space) {
  glm::quat q = EulerToQuat(eulerDegrees);
  // Multiplying on the right turns about the transform's own axes, on the left about the world's.
  if (space == Space::Self)
    localRotation(localRotation_ * q);
  else
    rotation(q * rotation());
}

void Transform::Rotate(const glm::vec3& axis, float degrees, Space space) {
  // The axis may have any length except zero, which cannot be normalised.
  glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  if (space == Space::Self)
    localRotation(localRotation_ * q);
  else
    rotation(q * rotation());
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  glm::vec3 f = target - position();
  // A target within about 1e-6 units gives no direction, so the rotation stays as it is.
  if (glm::dot(f, f) < 1e-12f) return;
  f = glm::normalize(f);
  glm::vec3 r = glm::cross(worldUp, f);
  if (glm::dot(r, r) < 1e-12f) r = glm::cross(glm::vec3(0, 0, 1), f);  // looking straight up/down
  // Reached when worldUp and the view direction both lie along z, which makes both cross products
  // vanish.
  if (glm::dot(r, r) < 1e-12f) r = glm::vec3(1, 0, 0);
  r = glm::normalize(r);
  glm::vec3 u = glm::cross(f, r);
  rotation(glm::quat_cast(glm::mat3(r, u, f)));
}

std::vector<Transform*>& Transform::SiblingList() {
  return parent_ ? parent_->children_ : World::Get().roots();
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  for (Transform* p = newParent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // World values are read before relinking because they depend on the old parent.
  glm::vec3 worldPos = position();
  glm::quat worldRot = rotation();
  glm::vec3 worldScale = lossyScale();
  // SiblingList follows parent_, so the erase must come before the assignment and the push_back
  // after it.
  std::erase(SiblingList(), this);
  parent_ = newParent;
  SiblingList().push_back(this);
  if (worldPositionStays) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(worldPos) : worldPos;
    localRotation_ =
        parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * worldRot) : worldRot;
    glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
    // A world scale of 2 under a parent scale of 4 becomes 0.5 locally. A zero parent scale cannot
    // be divided out, so that axis gets 0.
    for (int i = 0; i < 3; ++i) localScale_[i] = ps[i] != 0 ? worldScale[i] / ps[i] : 0.0f;
  }
  ++hierarchyChanges_;
  Changed();
  // Activity follows the new parent.
  World::Get().SetHierarchyActive(gameObject_,
                                  parent_ ? parent_->gameObject_->activeInHierarchy() : true);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    // The first child with the name is taken and there is no going back: "a/b" fails if the first
    // "a" has no "b", even if a second "a" has one.
    for (Transform* c : t->children_)
      if (c->gameObject_->name == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    t = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return t == this ? nullptr : const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  // Starts at the transform itself, so it counts as its own child.
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  auto& list = const_cast<Transform*>(this)->SiblingList();
  auto it = std::find(list.begin(), list.end(), this);
  return static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
  auto& list = SiblingList();
  std::erase(list, this);
  // The index applies to the list without this transform. In A, B, C, moving A to 1 gives B, A, C;
  // moving it to 99 puts it last.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
  hasChanged = true;
}

void Transform::SetAsLastSibling() {
  auto& list = SiblingList();
  std::erase(list, this);
  list.push_back(this);
  hasChanged = true;
}

}  // namespace tov
