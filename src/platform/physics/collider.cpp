/*
 * Ties a collider's time in the physics world to its component hooks, with the destructor as a
 * fallback. MeshCollider looks up its triangle source afresh on each call. ShapeSynced records
 * that source's id and version, which ShapeChanged compares later, so no vertices need comparing.
 */
#include "platform/physics/collider.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/geometry/mesh_filter.h"
#include "platform/physics/physics_system.h"

namespace tov {

// The body id and synced state keep their defaults; copying the id would leave two colliders
// claiming one body.
Collider::Collider(const Collider& other)
    : Behaviour(other), isTrigger(other.isTrigger), center(other.center) {}

Collider::~Collider() {
  // Normally gone by OnDisable; a collider freed without its hooks must not dangle there.
  if (body_.Valid()) PhysicsSystem::Get().Unregister(*this, false);
}

void Collider::OnEnable() { PhysicsSystem::Get().Register(*this); }

void Collider::OnDisable() { PhysicsSystem::Get().Unregister(*this); }

void Collider::OnDestroy() { PhysicsSystem::Get().Destroyed(*this); }

// ---- MeshCollider --------------------------------------------------------------------------

void MeshCollider::SetTriangles(std::vector<glm::vec3> vertices,
                                std::vector<std::uint32_t> indices) {
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  // Marks the triangles as changed even if the new arrays equal the old ones.
  ++explicitVersion_;
}

const Mesh* MeshCollider::SourceMesh() const {
  if (sharedMesh) return sharedMesh.get();
  if (!gameObject()) return nullptr;
  if (const auto* filter = gameObject()->GetComponent<MeshFilter>(); filter && filter->mesh)
    return filter->mesh.get();
  return nullptr;
}

ShapeDesc MeshCollider::Shape() const {
  if (const Mesh* mesh = SourceMesh()) {
    std::vector<std::uint32_t> indices;
    indices.reserve(mesh->Triangles().size());
    // With 8 vertices, an index of -1 becomes 8, one past the last valid one.
    for (int i : mesh->Triangles()) {
      // A negative index is bad data; the world drops the triangle as out of range.
      indices.push_back(i < 0 ? static_cast<std::uint32_t>(mesh->Vertices().size())
                              : static_cast<std::uint32_t>(i));
    }
    return ShapeDesc::Mesh(mesh->Vertices(), std::move(indices));
  }
  return ShapeDesc::Mesh(vertices_, indices_);
}

bool MeshCollider::ShapeChanged() const {
  const Mesh* mesh = SourceMesh();
  if (mesh) return mesh->Id() != syncedMeshId_ || mesh->Version() != syncedMeshVersion_;
  // A nonzero synced id means the world still holds a mesh that is no longer the source, so the
  // explicit triangles must replace it even at an unchanged version.
  return syncedMeshId_ != 0 || explicitVersion_ != syncedExplicit_;
}

void MeshCollider::ShapeSynced() {
  const Mesh* mesh = SourceMesh();
  syncedMeshId_ = mesh ? mesh->Id() : 0;
  syncedMeshVersion_ = mesh ? mesh->Version() : 0;
  syncedExplicit_ = explicitVersion_;
}

}  // namespace tov
