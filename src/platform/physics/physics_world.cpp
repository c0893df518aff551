/*
 * Bodies live in slots addressed by BodyId, and each exists twice: as a Bullet collision object
 * and as a list of world-space prims that feed one of two ray trees, static or moving. Setters
 * clean their input, update the stored description, rebuild what depends on it, and then mark a
 * tree dirty or queue a bounds update. Queries bring the trees up to date when they need them, so
 * several changes between two queries cost one rebuild. A ray gather keeps the prims around a
 * centre for repeated casts and is checked against build counters before its lists are used.
 * StepTriggers works on the Bullet side: it flushes the queued bounds, tests trigger pairs and
 * compares them with the pairs of the step before to produce events.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/physics/physics_world_impl.h"

namespace tov {

// ---- ShapeDesc helpers -------------------------------------------------------------------

ShapeDesc ShapeDesc::Box(glm::vec3 center, glm::vec3 size) {
  ShapeDesc s;
  s.kind = ShapeKind::Box;
  s.center = center;
  s.size = size;
  return s;
}

ShapeDesc ShapeDesc::Sphere(glm::vec3 center, float radius) {
  ShapeDesc s;
  s.kind = ShapeKind::Sphere;
  s.center = center;
  s.radius = radius;
  return s;
}

// The height runs from tip to tip, both round ends included: CapsuleDims subtracts the radius to
// find the core segment. The direction is an axis index, 0 for x, 1 for y and 2 for z.
ShapeDesc ShapeDesc::Capsule(glm::vec3 center, float radius, float height, int direction) {
  ShapeDesc s;
  s.kind = ShapeKind::Capsule;
  s.center = center;
  s.radius = radius;
  s.height = height;
  s.direction = direction;
  return s;
}

// Nothing is checked here. CleanDesc drops triangles with bad indices once the shape reaches a
// body through Add or SetShape.
ShapeDesc ShapeDesc::Mesh(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices) {
  ShapeDesc s;
  s.kind = ShapeKind::Mesh;
  s.vertices = std::move(vertices);
  s.indices = std::move(indices);
  return s;
}

namespace {

btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
// Bullet's constructor takes w last, while the glm constructor used in CleanRotation takes it
// first, so the components must be passed by name.
btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

// Repairs what bad data can break; logs each repair.
glm::quat CleanRotation(const glm::quat& q, const char* where) {
  // One bad component makes the whole length NaN or infinite, so a single test covers all four.
  // The threshold also keeps the division below away from near-zero lengths. A usable quaternion
  // comes back with unit length: (0, 0, 0, 2) in x, y, z, w order becomes (0, 0, 0, 1).
  const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (!std::isfinite(len) || len < 1e-6f) {
    Debug::Log(std::string("Physics: ") + where + ": invalid rotation, using identity");
    return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  }
  return q / len;
}

// The fallback replaces the whole vector even if one component is bad. CleanDesc passes fixed
// defaults, whereas SetTransform passes the body's current value, so there a bad position or scale
// leaves the old one in force.
glm::vec3 CleanVec(const glm::vec3& v, const glm::vec3& fallback, const char* what) {
  if (Finite(v)) return v;
  Debug::Log(std::string("Physics: non-finite ") + what + ", using a default");
  return fallback;
}

// Later code relies on these repairs without testing again: the layer selects a bit, the capsule
// direction is used as a subscript, and the mesh indices go straight into the vertex array.
// Anything that stores a new shape must pass through here first.
void CleanDesc(BodyDesc& d) {
  if (d.layer < 0 || d.layer >= kLayerCount) {
    Debug::Log("Physics: layer " + std::to_string(d.layer) + " out of range, using 0");
    d.layer = 0;
  }
  d.position = CleanVec(d.position, glm::vec3(0.0f), "position");
  d.scale = CleanVec(d.scale, glm::vec3(1.0f), "scale");
  d.rotation = CleanRotation(d.rotation, "Add");
  ShapeDesc& s = d.shape;
  s.center = CleanVec(s.center, glm::vec3(0.0f), "shape centre");
  // NaN compares false with everything, so the sign tests alone would let it through. A finite
  // size keeps its magnitude, so (-2, 1, 1) becomes (2, 1, 1), but one non-finite component
  // replaces all three with 1.
  if (!Finite(s.size) || s.size.x < 0 || s.size.y < 0 || s.size.z < 0) {
    Debug::Log("Physics: negative or non-finite box size, using its magnitude");
    s.size = Finite(s.size) ? glm::abs(s.size) : glm::vec3(1.0f);
  }
  if (!std::isfinite(s.radius) || s.radius < 0) {
    Debug::Log("Physics: negative or non-finite radius, using its magnitude");
    s.radius = std::isfinite(s.radius) ? std::fabs(s.radius) : 0.5f;
  }
  if (!std::isfinite(s.height) || s.height < 0) {
    Debug::Log("Physics: negative or non-finite capsule height, using its magnitude");
    s.height = std::isfinite(s.height) ? std::fabs(s.height) : 2.0f;
  }
  if (s.direction < 0 || s.direction > 2) {
    Debug::Log("Physics: capsule direction " + std::to_string(s.direction) + " invalid, using y");
    s.direction = 1;
  }
  if (s.kind == ShapeKind::Mesh) {
    // Together with the mesh test in SetStatic this keeps the rule that a mesh body is static. The
    // flag must be settled before the caller copies it into inStaticTree.
    if (!d.isStatic) {
      Debug::Log("Physics: mesh colliders are static only; treating the body as static");
      d.isStatic = true;
    }
    if (s.indices.size() % 3 != 0) {
      Debug::Log("Physics: mesh index count is not a multiple of 3; dropping the tail");
      // With 7 indices the remainder is 1 and 6 are kept. The loops that step by three depend on
      // this to stay in range.
      s.indices.resize(s.indices.size() - s.indices.size() % 3);
    }
    // Good triangles are copied in their old order, and the vertices stay untouched so the
    // remaining indices still fit. If nothing is left, the body gets an empty shape and no prims.
    std::vector<std::uint32_t> kept;
    kept.reserve(s.indices.size());
    bool dropped = false;
    for (std::size_t i = 0; i < s.indices.size(); i += 3) {
      const std::uint32_t a = s.indices[i], b = s.indices[i + 1], c = s.indices[i + 2];
      const std::size_t n = s.vertices.size();
      // The index tests come first so that short-circuiting stops a bad index from reading the
      // vertex array. An index equal to n is already past the end.
      if (a >= n || b >= n || c >= n || !Finite(s.vertices[a]) || !Finite(s.vertices[b]) ||
          !Finite(s.vertices[c])) {
        dropped = true;
        continue;
      }
      kept.insert(kept.end(), {a, b, c});
    }
    if (dropped) Debug::Log("Physics: mesh triangles with bad indices or vertices dropped");
    s.indices = std::move(kept);
  }
}

struct Placement {
  glm::vec3 center;  // world centre of the shape
  glm::mat3 axes;    // world rotation
};

Placement Place(const BodyDesc& d) {
  // The offset is scaled, then rotated, then moved. With position (10, 0, 0), scale 2, centre (1,
  // 0, 0) and no rotation, the result is (12, 0, 0). The scale keeps its sign here, so a negative
  // one mirrors the offset, while the extents below use magnitudes.
  return Placement{d.position + d.rotation * (d.scale * d.shape.center),
                   glm::mat3_cast(d.rotation)};
}

// A size of 2 under a scale of -3 gives a half extent of 3.
glm::vec3 BoxHalf(const BodyDesc& d) { return glm::abs(d.scale) * d.shape.size * 0.5f; }

float SphereRadius(const BodyDesc& d) {
  return d.shape.radius * std::max(MaxAbs(d.scale.x, d.scale.y), std::fabs(d.scale.z));
}

// Capsule as (radius, half length of the core segment) after scaling.
std::pair<float, float> CapsuleDims(const BodyDesc& d) {
  // The two axes across the capsule are found by wrapping: for y (1) they are 2 and 0. Radius 0.5
  // and height 2 at scale 1 give a half segment of 0.5. If x is scaled by 3, the radius becomes
  // 1.5 and 1 - 1.5 is clamped to 0, which leaves a sphere.
  const int axis = d.shape.direction;
  const float r = d.shape.radius * MaxAbs(d.scale[(axis + 1) % 3], d.scale[(axis + 2) % 3]);
  const float h = d.shape.height * std::fabs(d.scale[axis]);
  return {r, std::max(0.0f, h * 0.5f - r)};
}

// Enabled and not scaled to nothing. A body shrunk to a point (a pickup tweened away)
// takes part in no query and no contact until it grows again.
bool Present(const BodyDesc& d) { return d.enabled && d.scale != glm::vec3(0.0f); }

// A mesh ignores the shape's centre: its vertices are relative to the body's position. FlushBounds
// makes the same exception, so that the Bullet object and the prims coincide.
glm::vec3 MeshVertex(const BodyDesc& d, const glm::vec3& v) {
  return d.position + d.rotation * (d.scale * v);
}

}  // namespace

// ---- Impl ---------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl() = default;

PhysicsWorld::Impl::~Impl() {
  // The Bullet world must let go of the objects before they are freed.
  for (auto& body : bodies)
    if (body && body->inWorld) world.removeCollisionObject(body->object.get());
}

// Id 1 is slot 0, and id 0 stands for no body. An id whose slot was emptied also gives null, so
// one null test covers zero, out of range and removed.
PhysicsBody* PhysicsWorld::Impl::Find(BodyId id) {
  if (id.value == 0 || id.value > bodies.size()) return nullptr;
  return bodies[id.value - 1].get();
}

const PhysicsBody* PhysicsWorld::Impl::Find(BodyId id) const {
  if (id.value == 0 || id.value > bodies.size()) return nullptr;
  return bodies[id.value - 1].get();
}

// A new slot starts out null, so with three slots the new id is 4 and Find returns null for it
// until Add stores the body. A reused id is taken from the back of freeIds, which is sorted in
// descending order, so the smallest comes first.
BodyId PhysicsWorld::Impl::TakeId() {
  if (freeIds.empty()) {
    bodies.emplace_back();
    return BodyId{static_cast<std::uint32_t>(bodies.size())};
  }
  const std::uint32_t id = freeIds.back();
  freeIds.pop_back();
  return BodyId{id};
}

// The id is held back rather than freed at once. The next StepTriggers may still report an Exit
// for it, and an immediate reuse would make that event point at a different body.
void PhysicsWorld::Impl::RetireId(std::uint32_t id) { retiring.push_back(id); }

void PhysicsWorld::Impl::AgeRetiredIds() {
  // An id removed before step 1 moves from retiring to retired in step 1 and becomes free at the
  // start of step 2. The older batch must be released before the swap, or both stages would pass
  // in one call.
  if (!retired.empty()) {
    freeIds.insert(freeIds.end(), retired.begin(), retired.end());
    std::sort(freeIds.begin(), freeIds.end(), std::greater<>());
  }
  retired.swap(retiring);
  retiring.clear();
}

namespace {

// Puts `id` into the ascending list `ids` or takes it out.
void KeepListed(std::vector<std::uint32_t>& ids, std::uint32_t id, bool listed) {
  // One binary search gives both the membership test and the insertion point. Listing an id twice
  // or removing an absent one changes nothing, so NoteKind can be called without knowing the
  // former state.
  auto at = std::lower_bound(ids.begin(), ids.end(), id);
  const bool there = at != ids.end() && *at == id;
  if (listed && !there) ids.insert(at, id);
  if (!listed && there) ids.erase(at);
}

}  // namespace

// Must run after each change of isTrigger or inStaticTree: StepTriggers walks triggerIds, while
// RefreshMoving and OverlapSphere walk movingIds.
void PhysicsWorld::Impl::NoteKind(const PhysicsBody& body) {
  KeepListed(triggerIds, body.id.value, body.desc.isTrigger);
  KeepListed(movingIds, body.id.value, !body.inStaticTree);
}

// Needed when a body is removed, because the loops over movingIds dereference the slot without a
// null test.
void PhysicsWorld::Impl::ForgetKind(std::uint32_t id) {
  KeepListed(triggerIds, id, false);
  KeepListed(movingIds, id, false);
}

// Bullet keeps raw pointers from the object to the shape and from the mesh shape to the triangle
// data, so the body has to own all three. Scale is built into the shape here, while position and
// rotation are left to the object's transform.
void PhysicsWorld::Impl::BuildShape(PhysicsBody& body) {
  const BodyDesc& d = body.desc;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> newMesh;
  switch (d.shape.kind) {
    case ShapeKind::Box: {
      auto box = std::make_unique<btBoxShape>(ToBt(BoxHalf(d)));
      box->setMargin(0.0f);  // keeps the outer size exact, no rounded edges
      shape = std::move(box);
      break;
    }
    case ShapeKind::Sphere: shape = std::make_unique<btSphereShape>(SphereRadius(d)); break;
    case ShapeKind::Capsule: {
      // Bullet's capsules take the distance between the centres of the two round ends, not the
      // full height, hence twice the half segment.
      const auto [r, half] = CapsuleDims(d);
      if (d.shape.direction == 0)
        shape = std::make_unique<btCapsuleShapeX>(r, 2.0f * half);
      else if (d.shape.direction == 2)
        shape = std::make_unique<btCapsuleShapeZ>(r, 2.0f * half);
      else
        shape = std::make_unique<btCapsuleShape>(r, 2.0f * half);
      break;
    }
    case ShapeKind::Mesh: {
      auto mesh = std::make_unique<btTriangleMesh>();
      const auto& v = d.shape.vertices;
      const auto& idx = d.shape.indices;
      for (std::size_t i = 0; i < idx.size(); i += 3)
        mesh->addTriangle(ToBt(d.scale * v[idx[i]]), ToBt(d.scale * v[idx[i + 1]]),
                          ToBt(d.scale * v[idx[i + 2]]));
      // A body keeps a valid shape pointer even when no triangle survived the cleaning, so the
      // object can still be placed and added to the world.
      if (mesh->getNumTriangles() > 0) {
        shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true, true);
      } else {
        Debug::Log("Physics: mesh collider without triangles; it collides with nothing");
        shape = std::make_unique<btEmptyShape>();
      }
      newMesh = std::move(mesh);
      break;
    }
  }
  // SetTransform compares against this to skip the rebuild when a body only moves or turns.
  body.builtScale = d.scale;
  if (body.object) body.object->setCollisionShape(shape.get());
  // Old shape first, then the mesh it pointed at, and only after the object let go of it.
  body.shape = std::move(shape);
  body.mesh = std::move(newMesh);
}

// Only queues the body. The flag keeps it from being queued twice, so many moves between two
// flushes cost one bounds update. Bullet's transform and bounds stay out of date until FlushBounds
// runs.
void PhysicsWorld::Impl::PlaceObject(PhysicsBody& body) {
  if (body.placeStale) return;
  body.placeStale = true;
  staleBounds.push_back(body.id.value);
}

void PhysicsWorld::Impl::FlushBounds() {
  for (const std::uint32_t id : staleBounds) {
    PhysicsBody* body = Find(BodyId{id});  // gone, or its id reused: the current holder
    // If an id was reused, the list may hold it twice. The first entry places the current holder
    // and clears the flag, and the second is skipped here.
    if (!body || !body->placeStale) continue;
    body->placeStale = false;
    const BodyDesc& d = body->desc;
    btTransform t;
    t.setRotation(ToBt(d.rotation));
    t.setOrigin(ToBt(d.shape.kind == ShapeKind::Mesh ? d.position : Place(d).center));
    body->object->setWorldTransform(t);
    // Outside the world there is no broadphase proxy to update. Bullet computes the bounds from
    // the stored transform when the object is added.
    if (body->inWorld) world.updateSingleAabb(body->object.get());
  }
  staleBounds.clear();
}

// The prims hold world coordinates, so they must be rebuilt after any change of transform or
// shape. The layer, trigger and enabled fields are copied into each prim, which is why the setters
// for those flags patch the prims themselves.
void PhysicsWorld::Impl::BuildPrims(PhysicsBody& body) {
  const BodyDesc& d = body.desc;
  body.prims.clear();
  TreePrim p;
  p.body = body.id.value;
  p.layerBit = LayerBit(d.layer);
  p.trigger = d.isTrigger;
  p.enabled = Present(d);
  const Placement place = Place(d);
  switch (d.shape.kind) {
    case ShapeKind::Box:
      p.kind = PrimKind::Box;
      p.p0 = place.center;
      p.p1 = BoxHalf(d);
      p.axes = place.axes;
      body.prims.push_back(p);
      break;
    case ShapeKind::Sphere:
      p.kind = PrimKind::Sphere;
      p.p0 = place.center;
      p.radius = SphereRadius(d);
      body.prims.push_back(p);
      break;
    case ShapeKind::Capsule: {
      const auto [r, half] = CapsuleDims(d);
      // The columns of the rotation matrix are the body's axes in world space. With centre (0, 5,
      // 0), an upright axis and a half segment of 0.5, the ends lie at y 4.5 and 5.5.
      const glm::vec3 axis = place.axes[d.shape.direction];
      p.kind = PrimKind::Capsule;
      p.p0 = place.center - axis * half;
      p.p1 = place.center + axis * half;
      p.radius = r;
      body.prims.push_back(p);
      break;
    }
    case ShapeKind::Mesh: {
      p.kind = PrimKind::Triangle;
      const auto& v = d.shape.vertices;
      const auto& idx = d.shape.indices;
      body.prims.reserve(idx.size() / 3);
      for (std::size_t i = 0; i < idx.size(); i += 3) {
        p.p0 = MeshVertex(d, v[idx[i]]);
        p.p1 = MeshVertex(d, v[idx[i + 1]]);
        p.p2 = MeshVertex(d, v[idx[i + 2]]);
        body.prims.push_back(p);
      }
      break;
    }
  }
}

// Does nothing if the state already matches, so callers can pass the wanted state freely. The
// filter group is fixed when the object is added, so a change between static and moving needs a
// removal and a new add.
void PhysicsWorld::Impl::SetInWorld(PhysicsBody& body, bool in) {
  if (in == body.inWorld) return;
  if (in) {
    // Static bodies are never paired with each other by the broadphase.
    const int group =
        body.desc.isStatic ? btBroadphaseProxy::StaticFilter : btBroadphaseProxy::DefaultFilter;
    // AllFilter is -1 and StaticFilter is 2, so the xor gives -3: all bits set except the static
    // one.
    const int mask = body.desc.isStatic
                         ? (btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter)
                         : btBroadphaseProxy::AllFilter;
    world.addCollisionObject(body.object.get(), group, mask);
  } else {
    world.removeCollisionObject(body.object.get());
  }
  body.inWorld = in;
}

// Reads inStaticTree as it stands, so a body changing trees needs a call before and after the
// switch. Layers are only added to movingLayers here. It may name a layer no moving body is on any
// more, which costs a needless rebuild but hides no body.
void PhysicsWorld::Impl::TouchTrees(const PhysicsBody& body) {
  if (body.inStaticTree) {
    staticDirty = true;
  } else {
    movingDirty = true;
    movingLayers |= LayerBit(body.desc.layer);
  }
}

void PhysicsWorld::Impl::PatchFlags(const PhysicsBody& body) {
  // The callers have already changed the body's own prims. If a rebuild is due anyway it will pick
  // those up, and a moving body has to go through one because absent bodies are left out of the
  // moving tree.
  if (!body.inStaticTree || staticDirty) {
    TouchTrees(body);
    return;
  }
  // Flags do not move bounds: patch the built static tree in place instead of rebuilding.
  staticTree.SetBodyFlags(body.id.value, LayerBit(body.desc.layer), body.desc.isTrigger,
                          Present(body.desc));
}

void PhysicsWorld::Impl::RefreshTrees() const {
  RefreshStatic();
  RefreshMoving();
}

// Disabled bodies go in too, carrying their flag, so that PatchFlags can switch them on later
// without a rebuild. The counter rises with each build, which is how a gather notices that its
// lists are out of date.
void PhysicsWorld::Impl::RefreshStatic() const {
  if (!staticDirty) return;
  ++staticBuilds;
  std::vector<TreePrim>& prims = treePrims;
  prims.clear();
  for (const auto& body : bodies)
    if (body && body->inStaticTree)
      prims.insert(prims.end(), body->prims.begin(), body->prims.end());
  staticTree.Build(prims);
  staticDirty = false;
}

void PhysicsWorld::Impl::RefreshMoving() const {
  if (!movingDirty) return;
  ++movingBuilds;
  std::vector<TreePrim>& prims = treePrims;
  prims.clear();
  // Starting again from zero drops layers that moving bodies have left since the last build. An
  // absent body's layer still counts, though its prims are left out.
  movingLayers = 0;
  for (const std::uint32_t id : movingIds) {
    const PhysicsBody& body = *bodies[id - 1];
    movingLayers |= LayerBit(body.desc.layer);
    if (Present(body.desc)) prims.insert(prims.end(), body.prims.begin(), body.prims.end());
  }
  movingTree.Build(prims);
  movingDirty = false;
}

// The direction must have unit length, since distances are measured along it and the hit point is
// computed from it.
bool PhysicsWorld::Impl::RaycastUnit(const glm::vec3& origin, const glm::vec3& dir,
                                     float maxDistance, LayerBits mask, bool ignoreTriggers,
                                     std::uint32_t ignoreBody, RayHit& out) const {
  RefreshStatic();
  TreeRayResult hitStatic, hitMoving;
  const bool s =
      staticTree.Raycast(origin, dir, maxDistance, mask, ignoreTriggers, ignoreBody, hitStatic);
  // A static hit shortens the second search: with a wall at 4 on a ray of length 10, moving bodies
  // are searched up to 4. An exact tie goes to the static hit, because the comparison below is
  // strict.
  const float limit = s ? hitStatic.distance : maxDistance;
  // A ray whose mask no moving body can be on (a cone's sight line to a wall) leaves the
  // moving tree, rebuilt after every move, alone.
  bool m = false;
  if ((mask & movingLayers) != 0) {
    RefreshMoving();
    m = movingTree.Raycast(origin, dir, limit, mask, ignoreTriggers, ignoreBody, hitMoving);
  }
  if (!s && !m) return false;
  const bool useMoving = m && (!s || hitMoving.distance < hitStatic.distance);
  // A prim number has meaning only within the tree that reported it, so the body must be looked up
  // in the same tree the hit came from.
  const RayTree& tree = useMoving ? movingTree : staticTree;
  const TreeRayResult& hit = useMoving ? hitMoving : hitStatic;
  out.distance = hit.distance;
  out.point = origin + dir * hit.distance;
  out.normal = hit.normal;
  out.body = BodyId{tree.BodyOf(hit.prim)};
  return true;
}

// Ignoring a body also ignores the others in its group: with body 3 ignored and bodies 3 and 5
// both in group 7, body 5 is skipped as well. Group 0 means ungrouped and matches nothing, and an
// ignoreBody of 0 ignores nothing.
bool PhysicsWorld::Impl::SameBody(std::uint32_t id, std::uint32_t ignoreBody) const {
  if (ignoreBody == 0) return false;
  if (id == ignoreBody) return true;
  const PhysicsBody* ignored = Find(BodyId{ignoreBody});
  const PhysicsBody* body = Find(BodyId{id});
  return ignored && body && ignored->group != 0 && body->group == ignored->group;
}

// The user index set in Add leads from the Bullet object back to the body. Triggers do not block,
// nor do bodies outside the mask or the world.
bool PhysicsWorld::Impl::Blocks(const btCollisionObject* object, LayerBits mask,
                                std::uint32_t ignoreBody) const {
  const auto id = static_cast<std::uint32_t>(object->getUserIndex());
  if (SameBody(id, ignoreBody)) return false;
  const PhysicsBody* body = Find(BodyId{id});
  return body && body->inWorld && !body->desc.isTrigger && (LayerBit(body->desc.layer) & mask);
}

// ---- PhysicsWorld -------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is a complete type, because unique_ptr needs the full type to destroy
// it.
PhysicsWorld::~PhysicsWorld() = default;
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

BodyId PhysicsWorld::Add(const BodyDesc& desc) {
  auto body = std::make_unique<PhysicsBody>();
  body->id = impl_->TakeId();
  body->desc = desc;
  CleanDesc(body->desc);
  // Read after the cleaning, which may have turned a mesh body static.
  body->inStaticTree = body->desc.isStatic;
  body->object = std::make_unique<btCollisionObject>();
  // Must be set before the object can turn up in a Bullet query, since AabbCollector and Blocks
  // identify bodies by it.
  body->object->setUserIndex(static_cast<int>(body->id.value));
  impl_->BuildShape(*body);
  impl_->PlaceObject(*body);
  impl_->BuildPrims(*body);
  impl_->SetInWorld(*body, Present(body->desc));
  impl_->TouchTrees(*body);
  // Copied out because the body is moved into its slot before the id is returned.
  const BodyId id = body->id;
  impl_->NoteKind(*body);
  impl_->bodies[id.value - 1] = std::move(body);
  impl_->live++;
  return id;
}

// The object leaves the Bullet world before its memory is freed, and TouchTrees needs the body
// while it still exists. Recorded trigger pairs are left alone, so the next StepTriggers reports
// an Exit for them unless TakePairs has taken them first.
void PhysicsWorld::Remove(BodyId id) {
  PhysicsBody* body = impl_->Find(id);
  if (!body) {
    Debug::Log("Physics: Remove of unknown body " + std::to_string(id.value));
    return;
  }
  impl_->SetInWorld(*body, false);
  impl_->TouchTrees(*body);
  impl_->bodies[id.value - 1].reset();
  impl_->live--;
  impl_->ForgetKind(id.value);
  impl_->RetireId(id.value);
}

bool PhysicsWorld::Contains(BodyId id) const { return impl_->Find(id) != nullptr; }

std::size_t PhysicsWorld::BodyCount() const { return impl_->live; }

// The pointer leads into the stored body: it shows later changes and dangles after Remove.
const BodyDesc* PhysicsWorld::Desc(BodyId id) const {
  const PhysicsBody* body = impl_->Find(id);
  return body ? &body->desc : nullptr;
}

void PhysicsWorld::SetTransform(BodyId id, const glm::vec3& position, const glm::quat& rotation,
                                const glm::vec3& scale) {
  PhysicsBody* body = impl_->Find(id);
  if (!body) {
    Debug::Log("Physics: SetTransform of unknown body " + std::to_string(id.value));
    return;
  }
  BodyDesc& d = body->desc;
  d.position = CleanVec(position, d.position, "position");
  d.rotation = CleanRotation(rotation, "SetTransform");
  d.scale = CleanVec(scale, d.scale, "scale");
  // Compares with the scale the shape was built for, so plain movement keeps the Bullet shape, and
  // for a mesh its triangle data too.
  if (d.scale != body->builtScale) impl_->BuildShape(*body);
  // A scale of exactly zero takes the body out of the Bullet world, and the next nonzero scale
  // puts it back, without any call to SetEnabled.
  impl_->SetInWorld(*body, Present(d));
  impl_->PlaceObject(*body);
  impl_->BuildPrims(*body);
  impl_->TouchTrees(*body);
}

void PhysicsWorld::SetEnabled(BodyId id, bool enabled) {
  PhysicsBody* body = impl_->Find(id);
  if (!body) {
    Debug::Log("Physics: SetEnabled of unknown body " + std::to_string(id.value));
    return;
  }
  if (body->desc.enabled == enabled) return;
  body->desc.enabled = enabled;
  const bool present = Present(body->desc);
  // Uses Present rather than the argument: a body enabled at zero scale is still absent. The prims
  // must be patched before PatchFlags, because a pending rebuild copies them.
  for (TreePrim& p : body->prims) p.enabled = present;
  impl_->SetInWorld(*body, present);
  if (present) impl_->PlaceObject(*body);
  impl_->PatchFlags(*body);
}

// An out-of-range layer leaves the old one in place, unlike Add, which falls back to 0. Bullet's
// filter group does not depend on the layer, so the object need not be added again.
void PhysicsWorld::SetLayer(BodyId id, int layer) {
  PhysicsBody* body = impl_->Find(id);
  if (!body) {
    Debug::Log("Physics: SetLayer of unknown body " + std::to_string(id.value));
    return;
  }
  if (layer < 0 || layer >= kLayerCount) {
    Debug::Log("Physics: layer " + std::to_string(layer) + " out of range, ignored");
    return;
  }
  if (body->desc.layer == layer) return;
  body->desc.layer = layer;
  for (TreePrim& p : body->prims) p.layerBit = LayerBit(layer);
  impl_->PatchFlags(*body);
}

void PhysicsWorld::SetTrigger(BodyId id, bool isTrigger) {
  PhysicsBody* body = impl_->Find(id);
  if (!body) {
    Debug::Log("Physics: SetTrigger of unknown body " + std::to_string(id.value));
    return;
  }
  if (body->desc.isTrigger == isTrigger) return;
  body->desc.isTrigger = isTrigger;
  for (TreePrim& p : body->prims) p.trigger = isTrigger;
  // Keeps triggerIds in step. Without this StepTriggers would not visit a new trigger.
  impl_->NoteKind(*body);
  impl_->PatchFlags(*body);
}

void PhysicsWorld::SetShape(BodyId id, const ShapeDesc& shape) {
  PhysicsBody* body = impl_->Find(id);
  if (!body) {
    Debug::Log("Physics: SetShape of unknown body " + std::to_string(id.value));
    return;
  }
  // The cleaning runs on a copy because it may also change isStatic. A mesh makes a moving body
  // static, and a later switch back to a box does not undo that.
  BodyDesc d = body->desc;
  d.shape = shape;
  CleanDesc(d);
  const bool wasStatic = body->inStaticTree;
  // Marks the tree the body is in now. The call at the end marks the one it belongs to afterwards,
  // which differs when a mesh turned it static. With one call missing, a tree would keep the old
  // prims or lack the new ones.
  impl_->TouchTrees(*body);
  body->desc = std::move(d);
  body->inStaticTree = body->desc.isStatic;
  impl_->NoteKind(*body);
  impl_->BuildShape(*body);
  if (wasStatic != body->inStaticTree && body->inWorld) {
    // The broadphase group depends on being static.
    impl_->SetInWorld(*body, false);
    impl_->SetInWorld(*body, true);
  }
  impl_->PlaceObject(*body);
  impl_->BuildPrims(*body);
  impl_->TouchTrees(*body);
}

void PhysicsWorld::SetStatic(BodyId id, bool isStatic) {
  PhysicsBody* body = impl_->Find(id);
  if (!body) {
    Debug::Log("Physics: SetStatic of unknown body " + std::to_string(id.value));
    return;
  }
  if (!isStatic && body->desc.shape.kind == ShapeKind::Mesh) return;  // meshes stay static
  if (body->desc.isStatic == isStatic) return;
  // As in SetShape, both the tree being left and the tree being entered are marked. The prims need
  // no rebuild, since nothing in them depends on being static.
  impl_->TouchTrees(*body);
  body->desc.isStatic = isStatic;
  body->inStaticTree = isStatic;
  impl_->NoteKind(*body);
  if (body->inWorld) {
    impl_->SetInWorld(*body, false);
    impl_->SetInWorld(*body, true);
    impl_->PlaceObject(*body);
  }
  impl_->TouchTrees(*body);
}

// No tree or Bullet state depends on the group. It is read at the time of each test, so a change
// takes effect at once without marking anything.
void PhysicsWorld::SetGroup(BodyId id, std::uint64_t group) {
  PhysicsBody* body = impl_->Find(id);
  if (!body) {
    Debug::Log("Physics: SetGroup of unknown body " + std::to_string(id.value));
    return;
  }
  body->group = group;
}

// An unknown body gives 0, the same answer as a body without a group.
std::uint64_t PhysicsWorld::Group(BodyId id) const {
  const PhysicsBody* body = impl_->Find(id);
  return body ? body->group : 0;
}

std::optional<RayHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                            float maxDistance, LayerBits layerMask,
                                            QueryTriggers triggers) const {
  // An infinite maxDistance is accepted and only NaN or a negative one is refused. The length
  // needs its own test below, since finite components can still overflow when squared.
  if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance) || maxDistance < 0.0f)
    return std::nullopt;
  const float len = glm::length(direction);
  if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
  RayHit hit;
  if (!impl_->RaycastUnit(origin, direction / len, maxDistance, layerMask,
                          triggers == QueryTriggers::Ignore, 0, hit))
    return std::nullopt;
  return hit;
}

void PhysicsWorld::GatherForRays(const glm::vec3& center, float radius, LayerBits layerMask,
                                 QueryTriggers triggers, RayGather& out) const {
  // The cones look for walls: the moving bodies (rebuilt into their tree after every move)
  // are on other layers, and a gather that cannot meet them leaves their tree alone.
  impl_->RefreshStatic();
  out.usesMoving = (layerMask & impl_->movingLayers) != 0;
  if (out.usesMoving) impl_->RefreshMoving();
  out.center = center;
  out.radius = std::isfinite(radius) ? std::max(radius, 0.0f) : 0.0f;
  out.mask = layerMask;
  out.ignoreTriggers = triggers == QueryTriggers::Ignore;
  // The counters are read after the refreshes above, which may raise them. Stamps taken earlier
  // would make a fresh gather look out of date.
  out.staticBuild = impl_->staticBuilds;
  out.movingBuild = impl_->movingBuilds;
  out.staticPrims.clear();
  out.movingPrims.clear();
  // A non-finite centre leaves the lists empty. No harm follows, because InsideGather then fails
  // for any ray and the cast goes through the trees.
  if (Finite(center)) {
    impl_->staticTree.GatherSlab(center, out.radius, layerMask, out.ignoreTriggers,
                                 out.staticPrims);
    if (out.usesMoving)
      impl_->movingTree.GatherSlab(center, out.radius, layerMask, out.ignoreTriggers,
                                   out.movingPrims);
  }
  impl_->staticTree.CutForHorizontalRays(out.staticPrims, center, out.staticFan);
  impl_->movingTree.CutForHorizontalRays(out.movingPrims, center, out.movingFan);
}

// Refreshing first turns pending changes into a new build number, so the comparison sees them. A
// gather made without moving bodies stays good until TouchTrees puts a moving body on one of its
// layers; until then the moving tree need not be rebuilt.
bool PhysicsWorld::Impl::GatherIsCurrent(const RayGather& gather) const {
  RefreshStatic();
  if (gather.staticBuild != staticBuilds) return false;
  if (!gather.usesMoving) return (gather.mask & movingLayers) == 0;
  RefreshMoving();
  return gather.movingBuild == movingBuilds;
}

namespace {

// Whether a ray of length maxDistance from `origin` stays in the gathered sphere.
bool InsideGather(const RayGather& gather, const glm::vec3& origin, float maxDistance) {
  // A ray ends at most its own length away from its origin, so the sum bounds how far it reaches.
  // With radius 10 and an origin 3 from the centre, a length of 7 fits and 8 does not. NaN lengths
  // fail the comparison.
  return Finite(origin) && maxDistance >= 0.0f &&
         (origin == gather.center ? 0.0f : glm::distance(origin, gather.center)) + maxDistance <=
             gather.radius;
}

bool UsableDirection(const glm::vec3& direction, float len) {
  return Finite(direction) && len > 0.0f && std::isfinite(len);
}

}  // namespace

std::optional<RayHit> PhysicsWorld::Impl::CastGathered(const RayGather& gather,
                                                       const glm::vec3& origin,
                                                       const glm::vec3& dir,
                                                       float maxDistance) const {
  // Only what the plane of the gather's centre holds was gathered: any other ray is cast
  // through the trees.
  RayHit hit;
  const bool found =
      dir.y != 0.0f || origin != gather.center
          ? RaycastUnit(origin, dir, maxDistance, gather.mask, gather.ignoreTriggers, 0, hit)
          : CastHorizontal(gather, dir, maxDistance, hit);
  if (!found) return std::nullopt;
  return hit;
}

// The caller must have checked the gather with GatherIsCurrent and passed a unit direction with y
// equal to 0. The output is written only on a hit, and the two trees are combined as in
// RaycastUnit: static first, then moving up to that distance.
bool PhysicsWorld::Impl::CastHorizontal(const RayGather& gather, const glm::vec3& dir,
                                        float maxDistance, RayHit& out) const {
  // Only the prims whose sectors hold the ray are tested.
  const glm::vec3& origin = gather.center;
  TreeRayResult hitStatic, hitMoving;
  const bool s =
      staticTree.RaycastHorizontal(gather.staticFan, origin, dir, maxDistance, hitStatic);
  const float limit = s ? hitStatic.distance : maxDistance;
  const bool m = gather.usesMoving &&
                 movingTree.RaycastHorizontal(gather.movingFan, origin, dir, limit, hitMoving);
  if (!s && !m) return false;
  const bool useMoving = m && (!s || hitMoving.distance < hitStatic.distance);
  const RayTree& tree = useMoving ? movingTree : staticTree;
  const TreeRayResult& hit = useMoving ? hitMoving : hitStatic;
  out.distance = hit.distance;
  out.point = origin + dir * hit.distance;
  out.normal = hit.normal;
  out.body = BodyId{tree.BodyOf(hit.prim)};
  return true;
}

std::optional<RayHit> PhysicsWorld::RaycastGathered(const RayGather& gather,
                                                    const glm::vec3& origin,
                                                    const glm::vec3& direction,
                                                    float maxDistance) const {
  // The fallback cast must filter just as the gather did, so the mask and the trigger setting are
  // taken from it.
  const QueryTriggers triggers =
      gather.ignoreTriggers ? QueryTriggers::Ignore : QueryTriggers::Collide;
  const float len = glm::length(direction);
  const bool inside = UsableDirection(direction, len) && InsideGather(gather, origin, maxDistance);
  // The cheap geometric test comes first: a ray that does not fit goes straight to Raycast without
  // checking the gather's builds. Raycast also deals with unusable directions by returning no hit.
  if (!inside || !impl_->GatherIsCurrent(gather))
    return Raycast(origin, direction, maxDistance, gather.mask, triggers);
  // A unit direction (as the cones' mostly are) divides to itself.
  return impl_->CastGathered(gather, origin, len == 1.0f ? direction : direction / len,
                             maxDistance);
}

bool PhysicsWorld::RaycastFromCenter(const RayGather& gather, const glm::vec3& direction,
                                     float maxDistance, RayHit& hit) const {
  // A direction of the plane and a length the sphere holds, as a cone's edge-finding rays
  // have: normalised as RaycastGathered would, and cast straight into the plane's prims.
  if (direction.y == 0.0f && maxDistance >= 0.0f && maxDistance <= gather.radius &&
      Finite(gather.center)) {
    const float len = glm::length(direction);
    if (UsableDirection(direction, len) && impl_->GatherIsCurrent(gather))
      return impl_->CastHorizontal(gather, len == 1.0f ? direction : direction / len, maxDistance,
                                   hit);
  }
  // Rays that miss the shortcut still get an answer through the general path. On a miss the
  // caller's hit is left unchanged.
  const std::optional<RayHit> found =
      RaycastGathered(gather, gather.center, direction, maxDistance);
  if (found) hit = *found;
  return found.has_value();
}

// Answers for a whole batch of rays sharing one origin and length, so the test need not be
// repeated per direction. The directions themselves are not covered and need their own check.
bool PhysicsWorld::Impl::GatherHolds(const RayGather& gather, const glm::vec3& origin,
                                     float maxDistance) const {
  return InsideGather(gather, origin, maxDistance) && GatherIsCurrent(gather);
}

// Leaves its results in staticFanHits and movingFanHits, one entry per direction, until the next
// fan overwrites them. The static hits do not shorten the moving search here, so the reader has to
// pick the nearer of the two. If the gather does not use moving bodies, movingFanHits is not
// refreshed and must not be read. A false return means nothing was cast.
bool PhysicsWorld::Impl::CastHorizontalFan(const RayGather& gather, const glm::vec3& origin,
                                           std::span<const glm::vec3> directions,
                                           float maxDistance) const {
  const std::size_t n = directions.size();
  fanDirs.resize(n);
  fanTurns.resize(n);
  HorizontalRays rays;
  if (!RayTree::MakeHorizontalRays(directions, fanDirs.data(), fanTurns.data(), rays)) return false;
  staticFanHits.resize(n);
  staticTree.RaycastHorizontalFan(gather.staticFan, origin, rays, maxDistance,
                                  staticFanHits.data());
  if (gather.usesMoving) {
    movingFanHits.resize(n);
    movingTree.RaycastHorizontalFan(gather.movingFan, origin, rays, maxDistance,
                                    movingFanHits.data());
  }
  return true;
}

std::optional<RayHit> PhysicsWorld::CastOneGathered(const RayGather& gather,
                                                    const glm::vec3& origin,
                                                    const glm::vec3& direction, float maxDistance,
                                                    bool usable) const {
  // When usable is true the caller vouches that the gather holds this origin and length, and the
  // check is skipped. A bad direction takes the general path, which ends in no hit.
  const float len = glm::length(direction);
  return usable && UsableDirection(direction, len)
             ? impl_->CastGathered(gather, origin, len == 1.0f ? direction : direction / len,
                                   maxDistance)
             : RaycastGathered(gather, origin, direction, maxDistance);
}

void PhysicsWorld::RaycastGathered(const RayGather& gather, const glm::vec3& origin,
                                   std::span<const glm::vec3> directions, float maxDistance,
                                   std::span<std::optional<RayHit>> hits) const {
  // Cutting the directions to the size of hits keeps the callbacks within it: of 8 directions with
  // room for 5 hits, the first 5 are handed on.
  RaycastGatheredEach(
      gather, origin, directions.first(std::min(directions.size(), hits.size())), maxDistance,
      [&](std::size_t i, const RayHit& found) {
        // Field by field: a whole RayHit copied in stalls on the copy.
        std::optional<RayHit>& out = hits[i];
        // The fields below are assigned through the optional, so it has to hold a value first. An
        // entry that already holds one is reused.
        if (!out) out.emplace();
        out->point = found.point;
        out->normal = found.normal;
        out->distance = found.distance;
        out->body = found.body;
      },
      [&](std::size_t i) { hits[i].reset(); });
}

std::vector<BodyId> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius,
                                                LayerBits layerMask, QueryTriggers triggers) const {
  std::vector<BodyId> out;
  OverlapSphere(center, radius, layerMask, triggers, out);
  return out;
}

void PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, LayerBits layerMask,
                                 QueryTriggers triggers, std::vector<BodyId>& out) const {
  // Cleared before the checks, so an invalid call leaves an empty list rather than the results of
  // an earlier one.
  out.clear();
  if (!Finite(center) || !std::isfinite(radius) || radius < 0.0f) {
    Debug::Log("Physics: OverlapSphere with an invalid centre or radius");
    return;
  }
  impl_->RefreshStatic();
  const bool ignoreTriggers = triggers == QueryTriggers::Ignore;
  auto collect = [&out](const TreePrim& p) { out.push_back(BodyId{p.body}); };
  impl_->staticTree.OverlapSphere(center, radius, layerMask, ignoreTriggers, collect);
  if (!impl_->movingDirty) {
    impl_->movingTree.OverlapSphere(center, radius, layerMask, ignoreTriggers, collect);
  } else if ((layerMask & impl_->movingLayers) != 0) {
    // The few moving bodies are tested one by one: cheaper than the rebuild of their tree
    // after every move, which is left to the next ray that needs it.
    for (const std::uint32_t id : impl_->movingIds) {
      // Each moving body's prims are current even while the tree is not, because SetTransform
      // rebuilds them on the spot. The filters that a tree query applies have to be repeated by
      // hand here.
      const PhysicsBody& body = *impl_->bodies[id - 1];
      if (!Present(body.desc)) continue;
      for (const TreePrim& p : body.prims)
        if ((p.layerBit & layerMask) != 0 && !(ignoreTriggers && p.trigger) &&
            RayTree::PrimOverlapsSphere(p, center, radius))
          collect(p);
    }
  }
  // Each overlapping prim adds its body once, so a mesh touched by three triangles appears three
  // times. Sorting brings the repeats together for unique and returns the ids in ascending order.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

namespace {

// Gathers bodies by bounds alone, so its list includes the trigger being tested and bodies that
// merely come near. StepTriggers sorts these out afterwards.
struct AabbCollector : btBroadphaseAabbCallback {
  std::vector<std::uint32_t>* out = nullptr;
  bool process(const btBroadphaseProxy* proxy) override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    out->push_back(static_cast<std::uint32_t>(object->getUserIndex()));
    return true;
  }
};

// Bullet also reports points within its contact threshold: only touching or deeper counts.
struct TouchCallback : btCollisionWorld::ContactResultCallback {
  bool touching = false;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (cp.getDistance() <= 0.0f) touching = true;
    return 0.0f;
  }
};

}  // namespace

// The returned reference is to a member list that the next call clears and refills, so a caller
// that needs the events for longer must copy them.
const std::vector<TriggerEvent>& PhysicsWorld::StepTriggers(
    const std::function<bool(BodyId)>& isMovingBody) {
  Impl& im = *impl_;
  // The proxies' bounds are read below, so queued moves have to reach Bullet first.
  im.FlushBounds();
  im.AgeRetiredIds();
  im.nextPairs.clear();
  // Holds -1 for not asked yet, then 0 or 1, so the callback runs at most once per body and step.
  // The callback must not add or remove bodies, since the lists being walked here would change
  // under the loop.
  im.movingCache.assign(im.bodies.size(), -1);
  auto moving = [&](std::uint32_t id) {
    std::int8_t& cached = im.movingCache[id - 1];
    if (cached < 0) cached = (isMovingBody && isMovingBody(BodyId{id})) ? 1 : 0;
    return cached == 1;
  };
  AabbCollector collector;
  collector.out = &im.candidates;
  for (const std::uint32_t triggerId : im.triggerIds) {
    const PhysicsBody* trigger = im.Find(BodyId{triggerId});
    if (!trigger || !trigger->inWorld || !trigger->desc.isTrigger) continue;
    const btBroadphaseProxy* proxy = trigger->object->getBroadphaseHandle();
    im.candidates.clear();
    // The bounds query is a cheap first filter. The exact contact test runs only for candidates
    // that also pass the layer, group and movement checks.
    im.broadphase.aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, collector);
    std::sort(im.candidates.begin(), im.candidates.end());
    im.candidates.erase(std::unique(im.candidates.begin(), im.candidates.end()),
                        im.candidates.end());
    const std::uint32_t tid = trigger->id.value;
    for (std::uint32_t oid : im.candidates) {
      if (oid == tid) continue;
      PhysicsBody* other = im.Find(BodyId{oid});
      if (!other || !other->inWorld) continue;
      if (!layers_.Interacts(trigger->desc.layer, other->desc.layer)) continue;
      if (trigger->group != 0 && trigger->group == other->group) continue;
      // A pair with no moving body is not recorded, so if it was touching in the last step it now
      // ends with an Exit. An empty callback counts no body as moving.
      if (!moving(tid) && !moving(oid)) continue;
      TouchCallback touch;
      im.world.contactPairTest(trigger->object.get(), other->object.get(), touch);
      // The trigger comes first in the pair. When two triggers touch, each has its turn as the
      // trigger, so both (a, b) and (b, a) can be recorded and each order gets its own events.
      if (touch.touching) im.nextPairs.emplace_back(tid, oid);
    }
  }
  // Triggers are visited in id order and their candidates sorted: nextPairs is sorted.
  im.events.clear();
  // Merges two sorted lists. With old pairs (1,2), (1,5) and new pairs (1,5), (3,2), the events
  // are Exit for (1,2), Stay for (1,5) and Enter for (3,2). The end-of-list tests come before the
  // element comparisons so that neither list is read past its end.
  std::size_t a = 0, b = 0;
  while (a < im.pairs.size() || b < im.nextPairs.size()) {
    if (b == im.nextPairs.size() || (a < im.pairs.size() && im.pairs[a] < im.nextPairs[b])) {
      im.events.push_back(
          {TriggerPhase::Exit, BodyId{im.pairs[a].first}, BodyId{im.pairs[a].second}});
      ++a;
    } else if (a == im.pairs.size() || im.nextPairs[b] < im.pairs[a]) {
      im.events.push_back(
          {TriggerPhase::Enter, BodyId{im.nextPairs[b].first}, BodyId{im.nextPairs[b].second}});
      ++b;
    } else {
      im.events.push_back(
          {TriggerPhase::Stay, BodyId{im.nextPairs[b].first}, BodyId{im.nextPairs[b].second}});
      ++a;
      ++b;
    }
  }
  // This step's pairs become the baseline for the next, and the old list's storage is reused by
  // the clear at the start of the next step.
  std::swap(im.pairs, im.nextPairs);
  return im.events;
}

// Removes the pairs that hold the id on either side and hands them to the caller. The next
// StepTriggers no longer knows them, so it reports no Exit for them, and a pair that still touches
// comes back as an Enter.
std::vector<std::pair<BodyId, BodyId>> PhysicsWorld::TakePairs(BodyId id) {
  std::vector<std::pair<BodyId, BodyId>> taken;
  std::erase_if(impl_->pairs, [&](const std::pair<std::uint32_t, std::uint32_t>& p) {
    if (p.first != id.value && p.second != id.value) return false;
    taken.emplace_back(BodyId{p.first}, BodyId{p.second});
    return true;
  });
  return taken;
}

CharacterMoveResult PhysicsWorld::CharacterMove(const CapsuleParams& capsule,
                                                const glm::vec3& position, const glm::vec3& motion,
                                                LayerBits layerMask, BodyId ignoreBody) {
  return impl_->Move(capsule, position, motion, layerMask, ignoreBody.value);
}

}  // namespace tov
