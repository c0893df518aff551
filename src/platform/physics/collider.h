#pragma once
// Collider components. A collider mirrors its object into the physics world while it is
// active and enabled: its shape is placed by the object's transform (position, rotation
// and lossy scale) and it sits on the object's layer. An object scaled to nothing (0, 0, 0)
// has no collider in effect until it grows again.
//
// Colliders on an object that carries a CharacterController or Rigidbody, or on its
// children, are parts of that one body: they never report trigger contacts with each other,
// and the character's own moves pass through them (a prop carried under the player).
//
// The mirror is refreshed at every fixed step and before every query. Moves are picked up
// by the next query; layer changes and new field values by the first query of a later
// frame (at once for a moving body's layer). A changed size, radius or mesh keeps the
// collider's identity (ongoing trigger contacts continue).
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/physics/physics_types.h"

namespace tov {

class Mesh;
class PhysicsSystem;

class Collider : public Behaviour {
 public:
  Collider() = default;
  // A copy is a new collider with the same settings, not yet in the world.
  Collider(const Collider& other);
  ~Collider() override;

  bool isTrigger = false;
  glm::vec3 center{0.0f};  // local offset of the shape from the object's origin

  // True while the collider is in the physics world (active, enabled, not destroyed).
  bool inWorld() const { return body_.Valid(); }
  BodyId bodyId() const { return body_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The shape in the object's local space, before scale.
  virtual ShapeDesc Shape() const = 0;
  // Cheap test whether Shape() would differ from what the world was last given.
  virtual bool ShapeChanged() const = 0;
  virtual void ShapeSynced() = 0;

 private:
  friend class PhysicsSystem;
  BodyId body_;
  std::uint64_t syncedVersion_ = 0;
  std::uint64_t syncedHierarchy_ = 0;  // Transform::HierarchyChangeCount at UpdateBody
  Transform* watched_ = nullptr;       // the transform whose moves bring it a sync
  int syncedLayer_ = 0;
  bool syncedTrigger_ = false;
  bool movingBody_ = false;  // the object or a parent carries a Rigidbody/CharacterController
  std::uint64_t group_ = 0;  // PhysicsSystem::BodyGroup when last looked at
  bool mobile_ = false;      // kept out of the static ray tree (moving body, or has moved)
  std::uint64_t movingEpoch_ = 0;
  std::int64_t enteredFrame_ = 0;
};

class BoxCollider : public Collider {
 public:
  glm::vec3 size{1.0f};  // full edge lengths

  ShapeDesc Shape() const override { return ShapeDesc::Box(center, size); }
  bool ShapeChanged() const override { return center != syncedCenter_ || size != syncedSize_; }
  void ShapeSynced() override {
    syncedCenter_ = center;
    syncedSize_ = size;
  }

 private:
  glm::vec3 syncedCenter_{0.0f};
  glm::vec3 syncedSize_{1.0f};
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;

  ShapeDesc Shape() const override { return ShapeDesc::Sphere(center, radius); }
  bool ShapeChanged() const override { return center != syncedCenter_ || radius != syncedRadius_; }
  void ShapeSynced() override {
    syncedCenter_ = center;
    syncedRadius_ = radius;
  }

 private:
  glm::vec3 syncedCenter_{0.0f};
  float syncedRadius_ = 0.5f;
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included
  int direction = 1;    // axis: 0 = x, 1 = y, 2 = z

  ShapeDesc Shape() const override { return ShapeDesc::Capsule(center, radius, height, direction); }
  bool ShapeChanged() const override {
    return center != syncedCenter_ || radius != syncedRadius_ || height != syncedHeight_ ||
           direction != syncedDirection_;
  }
  void ShapeSynced() override {
    syncedCenter_ = center;
    syncedRadius_ = radius;
    syncedHeight_ = height;
    syncedDirection_ = direction;
  }

 private:
  glm::vec3 syncedCenter_{0.0f};
  float syncedRadius_ = 0.5f;
  float syncedHeight_ = 2.0f;
  int syncedDirection_ = 1;
};

// Triangles of a mesh, always static geometry and two-sided. The triangles come from
// `sharedMesh` when set, else from the object's MeshFilter, else from SetTriangles.
// `center` is not applied to meshes.
class MeshCollider : public Collider {
 public:
  std::shared_ptr<Mesh> sharedMesh;

  // Explicit triangles (three indices each), used while no mesh is available.
  void SetTriangles(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices);

  ShapeDesc Shape() const override;
  bool ShapeChanged() const override;
  void ShapeSynced() override;

 private:
  const Mesh* SourceMesh() const;

  std::vector<glm::vec3> vertices_;
  std::vector<std::uint32_t> indices_;
  std::uint64_t explicitVersion_ = 0;
  // What the world was last given: the mesh's id and version, or the explicit version.
  std::uint64_t syncedMeshId_ = 0;
  std::uint64_t syncedMeshVersion_ = 0;
  std::uint64_t syncedExplicit_ = 0;
};

}  // namespace tov
