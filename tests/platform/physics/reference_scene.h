/*
 * Resolves collider descriptions into world-space shapes and answers ray queries on them in two
 * unrelated ways whose results can be compared. Resolve bakes position, rotation and scale into a
 * Resolved, and the same value can go to Add on either reference, so an error in Resolve would
 * show in both alike. Both Cast methods expect a unit direction and return a RefHit carrying the
 * id given to Resolve. AnalyticReference alone filters by layer, trigger and nearness;
 * BulletReference tests whatever was added, so its caller filters beforehand. RandomRoom makes
 * descriptions and leaves numbering them to the caller.
 */
#pragma once
// Test helpers: random collider scenes and two independent ray references built from the
// same body descriptions: a plain Bullet collision world (closest-hit rayTest) and a
// brute-force analytic caster in double precision.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/physics/physics_world.h"

namespace tov::testing_physics {

// A body's shape in world space, resolved from its description by the scaling rules the
// world promises (written here independently of the library).
struct Resolved {
  ShapeKind kind = ShapeKind::Box;
  glm::dvec3 center{0.0};
  // Column i is the world direction of local axis i, so a dot product with axes[i] gives a
  // coordinate in the box's own frame.
  glm::dmat3 axes{1.0};
  glm::dvec3 half{0.0};       // box
  double radius = 0.0;        // sphere, capsule
  glm::dvec3 a{0.0}, b{0.0};  // capsule segment
  std::uint32_t body = 0;
  int layer = 0;
  bool trigger = false;
};

inline Resolved Resolve(const BodyDesc& d, std::uint32_t body) {
  Resolved r;
  r.kind = d.shape.kind;
  r.body = body;
  r.layer = d.layer;
  r.trigger = d.isTrigger;
  const glm::dquat q(glm::normalize(d.rotation));
  const glm::dvec3 s(d.scale);
  r.axes = glm::mat3_cast(q);
  // The offset is scaled with its sign and then rotated, so a negative scale mirrors it: 0.2 at
  // scale -1 becomes -0.2 along that local axis. The sizes below use the absolute scale instead.
  r.center = glm::dvec3(d.position) + q * (s * glm::dvec3(d.shape.center));
  switch (d.shape.kind) {
    case ShapeKind::Box: r.half = glm::abs(s) * glm::dvec3(d.shape.size) * 0.5; break;
    case ShapeKind::Sphere:
      // A sphere stays a sphere under uneven scale by taking the largest factor: radius 0.5 at
      // scale (1, -3, 2) becomes 1.5.
      r.radius = d.shape.radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
      break;
    case ShapeKind::Capsule: {
      const int ax = d.shape.direction;
      // The radius follows the larger of the two axes across the capsule, and the length follows
      // the axis along it.
      r.radius = d.shape.radius * std::max(std::fabs(s[(ax + 1) % 3]), std::fabs(s[(ax + 2) % 3]));
      const double len = d.shape.height * std::fabs(s[ax]);
      // The height includes both caps, so the radius comes off each end. With direction 1, height
      // 2, radius 0.5 and scale (1, 2, 3), the radius is 1.5, the length 4 and half is 0.5. A
      // capsule shorter than its diameter clamps to 0 and becomes a sphere.
      const double half = std::max(0.0, len * 0.5 - r.radius);
      r.a = r.center - r.axes[ax] * half;
      r.b = r.center + r.axes[ax] * half;
      break;
    }
    case ShapeKind::Mesh: break;  // not used by these helpers
  }
  return r;
}

// Check hit before the other fields: a miss leaves distance and body at 0, and both values can
// also belong to a real hit.
struct RefHit {
  bool hit = false;
  double distance = 0.0;
  std::uint32_t body = 0;
};

// Exact first entry along a unit ray, origin strictly inside = no hit.
class AnalyticReference {
 public:
  void Add(const Resolved& r) { shapes_.push_back(r); }

  // `skipNear` > 0 leaves out shapes whose solid is within that distance of the origin.
  RefHit Cast(const glm::dvec3& o, const glm::dvec3& d, double maxDistance, LayerBits mask,
              bool ignoreTriggers, double skipNear = 0.0) const {
    RefHit best;
    // Seeding the best distance with the limit lets one comparison serve both as range check and
    // as nearest-so-far check.
    best.distance = maxDistance;
    for (const Resolved& s : shapes_) {
      if (!(LayerBit(s.layer) & mask) || (ignoreTriggers && s.trigger)) continue;
      // The distance is looked up by body id, not from s itself, so ids must be unique among the
      // added shapes.
      if (skipNear > 0.0 && *PointDistance(s.body, o) <= skipNear) continue;
      const std::optional<double> t = Entry(s, o, d);
      // A hit exactly at maxDistance counts. After the first hit only a strictly nearer one
      // replaces it, so on a tie the shape added first wins.
      if (t && *t <= best.distance && (!best.hit || *t < best.distance)) {
        best = RefHit{true, *t, s.body};
      }
    }
    if (!best.hit) best.distance = 0.0;
    return best;
  }

  // Gives the entry distance for one body with no range, layer or trigger filter. The first shape
  // added under the id decides; an unknown id gives nullopt.
  std::optional<double> DistanceTo(std::uint32_t body, const glm::dvec3& o,
                                   const glm::dvec3& d) const {
    for (const Resolved& s : shapes_)
      if (s.body == body) return Entry(s, o, d);
    return std::nullopt;
  }

  // Distance from a point to the solid of `body` (0 inside).
  std::optional<double> PointDistance(std::uint32_t body, const glm::dvec3& p) const {
    for (const Resolved& s : shapes_) {
      if (s.body != body) continue;
      switch (s.kind) {
        case ShapeKind::Box: {
          double d2 = 0;
          for (int i = 0; i < 3; ++i) {
            // This is how far the point lies beyond the face pair on this axis, negative when
            // between them. Only positive excesses add up, so 3 past one face and 4 past another
            // give a distance of 5.
            const double e = std::fabs(glm::dot(s.axes[i], p - s.center)) - s.half[i];
            if (e > 0) d2 += e * e;
          }
          return std::sqrt(d2);
        }
        case ShapeKind::Sphere: return std::max(0.0, glm::length(p - s.center) - s.radius);
        case ShapeKind::Capsule: {
          const glm::dvec3 ab = s.b - s.a;
          const double len2 = glm::dot(ab, ab);
          // Projects the point onto the segment and clamps to its ends. A zero-length segment uses
          // its single point, which avoids dividing by zero.
          const double k = len2 > 0 ? std::clamp(glm::dot(p - s.a, ab) / len2, 0.0, 1.0) : 0.0;
          return std::max(0.0, glm::length(p - (s.a + ab * k)) - s.radius);
        }
        case ShapeKind::Mesh: return std::nullopt;
      }
    }
    return std::nullopt;
  }

  static std::optional<double> Entry(const Resolved& s, const glm::dvec3& o, const glm::dvec3& d) {
    switch (s.kind) {
      case ShapeKind::Box: return BoxEntry(s, o, d);
      case ShapeKind::Sphere: return SphereEntry(s.center, s.radius, o, d);
      case ShapeKind::Capsule: return CapsuleEntry(s, o, d);
      case ShapeKind::Mesh: return std::nullopt;
    }
    return std::nullopt;
  }

 private:
  static std::optional<double> BoxEntry(const Resolved& s, const glm::dvec3& o,
                                        const glm::dvec3& d) {
    // Clip the ray against the three slabs, one face plane at a time.
    double lo = -INFINITY, hi = INFINITY;
    for (int i = 0; i < 3; ++i) {
      const double oc = glm::dot(s.axes[i], o - s.center);
      const double dc = glm::dot(s.axes[i], d);
      // A ray parallel to the slab never crosses its planes: it misses if it runs outside, and
      // otherwise this axis sets no limit. Dividing here could give 0/0 for an origin on a face
      // plane.
      if (dc == 0.0) {
        if (std::fabs(oc) > s.half[i]) return std::nullopt;
        continue;
      }
      // With half extent 1, a ray from 5 along -1 gets t1 = 6 and t2 = 4. Sorting them makes 4 the
      // entry and 6 the exit whichever way the ray points.
      const double t1 = (-s.half[i] - oc) / dc, t2 = (s.half[i] - oc) / dc;
      lo = std::max(lo, std::min(t1, t2));
      hi = std::min(hi, std::max(t1, t2));
    }
    // The slabs must overlap for a hit. A negative entry means the origin is inside or already
    // past the box, while an origin on the entry face gives a hit at 0.
    if (lo > hi || lo < 0.0) return std::nullopt;
    return lo;
  }

  static std::optional<double> SphereEntry(const glm::dvec3& c, double r, const glm::dvec3& o,
                                           const glm::dvec3& d) {
    const glm::dvec3 oc = o - c;
    const double b = glm::dot(oc, d);
    const double cc = glm::dot(oc, oc) - r * r;
    if (cc < 0.0) return std::nullopt;
    const double disc = b * b - cc;
    if (disc < 0.0) return std::nullopt;
    // For a unit direction the quadratic is t*t + 2bt + cc = 0, and the smaller root is the entry.
    // From 5 away, straight at a sphere of radius 2, b = -5 and cc = 21, so t = 5 - sqrt(4) = 3.
    const double t = -b - std::sqrt(disc);
    if (t < 0.0) return std::nullopt;
    return t;
  }

  static std::optional<double> CapsuleEntry(const Resolved& s, const glm::dvec3& o,
                                            const glm::dvec3& d) {
    const glm::dvec3 ab = s.b - s.a;
    const double len2 = glm::dot(ab, ab);
    const double k = len2 > 0 ? std::clamp(glm::dot(o - s.a, ab) / len2, 0.0, 1.0) : 0.0;
    const glm::dvec3 near = s.a + ab * k;
    // The inside test must cover the whole capsule first. From inside the cylinder, a ray toward
    // an end would otherwise report the buried surface of that end's sphere as an entry.
    if (glm::dot(o - near, o - near) < s.radius * s.radius) return std::nullopt;
    std::optional<double> best;
    auto take = [&best](std::optional<double> t) {
      if (t && (!best || *t < *best)) best = t;
    };
    // Whole spheres can stand in for the caps: from outside, a ray reaching a sphere's buried half
    // has already entered the capsule, and the minimum picks that earlier entry.
    take(SphereEntry(s.a, s.radius, o, d));
    take(SphereEntry(s.b, s.radius, o, d));
    if (len2 > 0) {
      const double len = std::sqrt(len2);
      const glm::dvec3 u = ab / len;
      const glm::dvec3 w = o - s.a;
      // Removing the parts along the axis turns the side into a circle problem in the plane across
      // it.
      const glm::dvec3 dp = d - u * glm::dot(d, u), wp = w - u * glm::dot(w, u);
      const double qa = glm::dot(dp, dp), qb = 2 * glm::dot(wp, dp),
                   qc = glm::dot(wp, wp) - s.radius * s.radius;
      const double disc = qb * qb - 4 * qa * qc;
      // A ray parallel to the axis has no sideways motion, so qa is 0 and the end spheres alone
      // decide.
      if (qa > 0 && disc >= 0) {
        const double t = (-qb - std::sqrt(disc)) / (2 * qa);
        const double y = glm::dot(w + d * t, u);
        // The quadratic describes an endless cylinder, so its entry counts only between the
        // segment's ends.
        if (t >= 0 && y >= 0 && y <= len) take(t);
      }
    }
    return best;
  }

  std::vector<Resolved> shapes_;
};

// A plain Bullet world of the same bodies; rays with ClosestRayResultCallback.
class BulletReference {
 public:
  BulletReference() : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &config_) {}
  ~BulletReference() {
    // The world holds raw pointers to the objects, and objects_ is destroyed before world_. Taking
    // them out first keeps the world's own destructor from touching freed objects.
    for (auto& o : objects_) world_.removeCollisionObject(o.get());
  }
  BulletReference(const BulletReference&) = delete;
  BulletReference& operator=(const BulletReference&) = delete;

  void Add(const Resolved& r) {
    std::unique_ptr<btCollisionShape> shape;
    btTransform t;
    t.setIdentity();
    btMatrix3x3 basis;
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) basis[row][col] = static_cast<btScalar>(r.axes[col][row]);
    t.setBasis(basis);
    t.setOrigin(btVector3(r.center.x, r.center.y, r.center.z));
    switch (r.kind) {
      case ShapeKind::Box: {
        auto box = std::make_unique<btBoxShape>(btVector3(r.half.x, r.half.y, r.half.z));
        box->setMargin(0);
        shape = std::move(box);
        break;
      }
      case ShapeKind::Sphere: shape = std::make_unique<btSphereShape>(r.radius); break;
      case ShapeKind::Capsule: {
        // Bullet's capsule is along its local y: give it a frame whose y is the segment.
        const glm::dvec3 ab = r.b - r.a;
        const double len = glm::length(ab);
        glm::dvec3 y = len > 0 ? ab / len : glm::dvec3(0, 1, 0);
        // The helper axis must not be parallel to y or the cross product would vanish, so z
        // replaces x once y leans mostly along x.
        glm::dvec3 x = std::fabs(y.x) < 0.9 ? glm::dvec3(1, 0, 0) : glm::dvec3(0, 0, 1);
        glm::dvec3 z = glm::normalize(glm::cross(x, y));
        x = glm::cross(y, z);
        btMatrix3x3 cb(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
        t.setBasis(cb);
        // Bullet's capsule height is the distance between the cap centres, which is the segment
        // length without the radii.
        shape = std::make_unique<btCapsuleShape>(r.radius, len);
        break;
      }
      case ShapeKind::Mesh: return;
    }
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(shape.get());
    object->setWorldTransform(t);
    object->setUserIndex(static_cast<int>(r.body));
    world_.addCollisionObject(object.get());
    // The object keeps a raw pointer to its shape, so both are stored for the life of the world.
    // Moving a unique_ptr leaves the pointed-to address unchanged.
    shapes_.push_back(std::move(shape));
    objects_.push_back(std::move(object));
  }

  RefHit Cast(const glm::dvec3& o, const glm::dvec3& d, double length) {
    const btVector3 from(o.x, o.y, o.z);
    const btVector3 to(o.x + d.x * length, o.y + d.y * length, o.z + d.z * length);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    world_.rayTest(from, to, cb);
    if (!cb.hasHit()) return {};
    // Bullet reports the hit as a fraction of the from-to segment: 0.25 on a ray of length 20 is a
    // distance of 5.
    return RefHit{true, cb.m_closestHitFraction * length,
                  static_cast<std::uint32_t>(cb.m_collisionObject->getUserIndex())};
  }

 private:
  btDefaultCollisionConfiguration config_;
  // Member order matters: the dispatcher and the world are built from pointers to the members
  // declared above them, and destruction runs in reverse.
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btCollisionWorld world_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btCollisionObject>> objects_;
};

// A 60 x 60 room: floor, four walls, and rotated, scaled props of every convex kind.
inline std::vector<BodyDesc> RandomRoom(std::mt19937& rng, int props, bool boxesOnly = false) {
  std::uniform_real_distribution<float> pos(-28.0f, 28.0f), unit(0.0f, 1.0f), sz(0.3f, 3.0f);
  std::vector<BodyDesc> out;
  auto wall = [&](glm::vec3 c, glm::vec3 size) {
    BodyDesc d;
    d.shape = ShapeDesc::Box({0, 0, 0}, size);
    d.position = c;
    d.isStatic = true;
    out.push_back(d);
  };
  // The floor's top is at y = 0. These five boxes come first in the result, so props start at
  // index 5.
  wall({0, -0.5f, 0}, {60, 1, 60});
  wall({0, 2, 30}, {60, 4, 0.4f});
  wall({0, 2, -30}, {60, 4, 0.4f});
  wall({30, 2, 0}, {0.4f, 4, 60});
  wall({-30, 2, 0}, {0.4f, 4, 60});
  for (int i = 0; i < props; ++i) {
    BodyDesc d;
    const float pick = boxesOnly ? 0.0f : unit(rng);
    const glm::vec3 center(unit(rng) * 0.4f - 0.2f, unit(rng) * 0.4f - 0.2f,
                           unit(rng) * 0.4f - 0.2f);
    if (pick < 0.6f) {
      d.shape = ShapeDesc::Box(center, {sz(rng), sz(rng), sz(rng)});
    } else if (pick < 0.8f) {
      d.shape = ShapeDesc::Sphere(center, 0.2f + unit(rng));
    } else {
      // The height can fall below the diameter, for example 0.5 with radius 0.6, which exercises
      // the clamp in Resolve. The factor 2.99 keeps the truncated axis within 0 to 2.
      d.shape = ShapeDesc::Capsule(center, 0.2f + 0.5f * unit(rng), 0.5f + 3.0f * unit(rng),
                                   static_cast<int>(unit(rng) * 2.99f));
    }
    d.position = {pos(rng), unit(rng) * 3.0f, pos(rng)};
    // Mostly yaw-only like furniture; some tumbled at random.
    if (unit(rng) < 0.7f) {
      d.rotation = glm::angleAxis(unit(rng) * 6.2831853f, glm::vec3(0, 1, 0));
    } else {
      const glm::vec3 axis =
          glm::normalize(glm::vec3(unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f) + 1e-3f);
      d.rotation = glm::angleAxis(unit(rng) * 6.2831853f, axis);
    }
    // About one prop in ten is mirrored along x, which tests that sizes ignore the sign of the
    // scale while the centre offset follows it.
    const float sign = unit(rng) < 0.1f ? -1.0f : 1.0f;
    d.scale = {sign * (0.5f + unit(rng)), 0.5f + unit(rng), 0.5f + unit(rng)};
    d.layer = static_cast<int>(unit(rng) * 3.99f);
    d.isStatic = unit(rng) < 0.8f;
    d.isTrigger = unit(rng) < 0.05f;
    out.push_back(d);
  }
  return out;
}

}  // namespace tov::testing_physics
