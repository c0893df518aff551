// Thousands of random rays against a random room, compared with a plain Bullet world and
// with an exact double-precision reference built from the same bodies.
//
// Tolerances. Our float answers must match the exact reference: hit or miss, the same body
// (or one the reference enters at the same distance), distance within 1e-4 / cos(angle of
// incidence) (a float error across the surface grows along a glancing ray). Where a ray
// grazes an edge or corner either answer is right: such a difference is accepted only
// when the exact answer for the ray nudged by 1e-4 is ours.
//
// Bullet's closest-hit rayTest (btSubsimplexConvexCast) stops as soon as the ray point is
// within 1e-2 of a shape (its squared tolerance is 1e-4). So it may report a hit short of
// the surface by up to 0.01 / cos(incidence), or on a shape the ray passes within 1e-2 of,
// and it skips a shape whose surface is within 1e-2 of the origin (zero contact normal).
// Bullet must agree with us within 1e-3 (counted), or else give an answer that this rule
// allows for the exact geometry. About 1% of rays get a hit from Bullet whose point lies
// far (up to several units) from the body it names, also with that body alone in the
// world: the sub-simplex caster stops early on a degenerate simplex. Those are counted
// and bounded; on every one of them our answer is still checked against the exact one.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>

#include "platform/core/log.h"
#include "reference_scene.h"

namespace tov {
namespace {

using testing_physics::AnalyticReference;
using testing_physics::BulletReference;
using testing_physics::RefHit;
using testing_physics::Resolve;
using testing_physics::Resolved;

struct Ray {
  glm::vec3 origin;
  glm::vec3 dir;  // unit
  float maxDistance;
};

// `ref` and `got` agree when got.distance lies in [ref - below, ref + above].
bool SameAnswer(const RefHit& ref, const RefHit& got, double below, double above,
                const AnalyticReference& exact, const glm::dvec3& o, const glm::dvec3& d) {
  if (ref.hit != got.hit) return false;
  if (!ref.hit) return true;
  const double diff = got.distance - ref.distance;
  if (diff < -below || diff > above) return false;
  if (ref.body == got.body) return true;
  // A tie: the other body is entered at the same distance.
  const std::optional<double> t = exact.DistanceTo(got.body, o, d);
  return t && *t - ref.distance >= -below - above && *t - ref.distance <= below + above;
}

bool SameAnswer(const RefHit& ref, const RefHit& got, double tol, const AnalyticReference& exact,
                const glm::dvec3& o, const glm::dvec3& d) {
  return SameAnswer(ref, got, tol, tol, exact, o, d);
}

// Whether the exact answer for the ray, or for the ray nudged by `eps`, is `got`.
bool ExplainedByNudge(const RefHit& got, const Ray& ray, double eps, double tol,
                      const AnalyticReference& exact) {
  const glm::dvec3 o(ray.origin), d(ray.dir);
  static const std::array<glm::dvec3, 7> kNudges = {
      glm::dvec3(0, 0, 0),  glm::dvec3(1, 0, 0), glm::dvec3(-1, 0, 0), glm::dvec3(0, 1, 0),
      glm::dvec3(0, -1, 0), glm::dvec3(0, 0, 1), glm::dvec3(0, 0, -1)};
  for (const glm::dvec3& n : kNudges) {
    for (double lengthNudge : {0.0, eps, -eps}) {
      const glm::dvec3 on = o + n * eps;
      const RefHit ref = exact.Cast(on, d, ray.maxDistance + lengthNudge, kAllLayers, false);
      if (SameAnswer(ref, got, tol, exact, on, d)) return true;
    }
  }
  return false;
}

// Whether Bullet's answer is one its stopping rule allows, given the exact geometry.
constexpr double kBulletReach = 0.0101;

bool BulletRuleAllows(const RefHit& bullet, const Ray& ray, const AnalyticReference& exact) {
  const glm::dvec3 o(ray.origin), d(ray.dir);
  for (double skipNear : {0.0, kBulletReach}) {
    const RefHit truth = exact.Cast(o, d, ray.maxDistance, kAllLayers, false, skipNear);
    if (!bullet.hit) {
      if (!truth.hit || ExplainedByNudge(bullet, ray, 1e-3, 1e-3, exact)) return true;
      continue;
    }
    const std::optional<double> gap = exact.PointDistance(bullet.body, o + d * bullet.distance);
    if (gap && *gap <= kBulletReach && (!truth.hit || bullet.distance <= truth.distance + 1e-3))
      return true;
  }
  return false;
}

// A Bullet hit whose point is nowhere near the body it names.
bool BulletHitIsSpurious(const RefHit& bullet, const Ray& ray, const AnalyticReference& exact) {
  if (!bullet.hit) return false;
  const glm::dvec3 p = glm::dvec3(ray.origin) + glm::dvec3(ray.dir) * bullet.distance;
  const std::optional<double> gap = exact.PointDistance(bullet.body, p);
  return gap && *gap > kBulletReach;
}

std::string Describe(const Ray& r, const RefHit& want, const RefHit& got) {
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "ray o=(%.4f %.4f %.4f) d=(%.4f %.4f %.4f) max=%.3f: want hit=%d d=%.5f body=%u, "
                "got hit=%d d=%.5f body=%u",
                r.origin.x, r.origin.y, r.origin.z, r.dir.x, r.dir.y, r.dir.z, r.maxDistance,
                want.hit, want.distance, want.body, got.hit, got.distance, got.body);
  return buf;
}

class RaycastAgreement : public ::testing::Test {
 protected:
  void SetUp() override { Debug::SetEcho(false); }

  void BuildScene(unsigned seed, int props) {
    std::mt19937 rng(seed);
    descs_ = testing_physics::RandomRoom(rng, props);
    for (const BodyDesc& d : descs_) {
      const BodyId id = world_.Add(d);
      const Resolved r = Resolve(d, id.value);
      resolved_.push_back(r);
      exact_.Add(r);
      bullet_.Add(r);
    }
  }

  // Random rays, rays from inside props, and rays aimed at box corners and edges.
  std::vector<Ray> MakeRays(unsigned seed, int count) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    auto randomDir = [&] {
      glm::vec3 v;
      do v = {u(rng) * 2 - 1, (u(rng) * 2 - 1) * 0.6f, u(rng) * 2 - 1};
      while (glm::length(v) < 0.1f);
      return glm::normalize(v);
    };
    auto length = [&] { return u(rng) < 0.1f ? INFINITY : 5.0f + 15.0f * u(rng); };
    std::vector<Ray> rays;
    for (int i = 0; i < count; ++i) {
      const int kind = i % 4;
      const Resolved& s = resolved_[5 + static_cast<std::size_t>(u(rng) * (resolved_.size() - 6))];
      if (kind <= 1) {
        rays.push_back(
            {{u(rng) * 56 - 28, 0.1f + 4 * u(rng), u(rng) * 56 - 28}, randomDir(), length()});
      } else if (kind == 2) {
        // Starts inside a prop (at its centre, which every convex shape contains).
        rays.push_back({glm::vec3(s.center), randomDir(), length()});
      } else {
        // Aimed at a box corner or edge midpoint, within a hair.
        const Resolved* box = &s;
        for (std::size_t k = 0; box->kind != ShapeKind::Box; ++k)
          box = &resolved_[(5 + k * 7) % resolved_.size()];
        glm::dvec3 target = box->center;
        const int edgeAxis = static_cast<int>(u(rng) * 3.99f);  // 3 = corner
        for (int a = 0; a < 3; ++a)
          if (a != edgeAxis) target += box->axes[a] * box->half[a] * (u(rng) < 0.5f ? -1.0 : 1.0);
        target += glm::dvec3(u(rng) - 0.5f, u(rng) - 0.5f, u(rng) - 0.5f) * 2e-3;
        const glm::vec3 origin = glm::vec3(target) - randomDir() * (2.0f + 8.0f * u(rng));
        rays.push_back({origin, glm::normalize(glm::vec3(target) - origin), length()});
      }
    }
    return rays;
  }

  PhysicsWorld world_;
  std::vector<BodyDesc> descs_;
  std::vector<Resolved> resolved_;
  AnalyticReference exact_;
  BulletReference bullet_;
};

TEST_F(RaycastAgreement, RandomRaysMatchExactReferenceAndBullet) {
  BuildScene(1234u, 300);
  const std::vector<Ray> rays = MakeRays(99u, 6000);
  int hits = 0, insideStarts = 0, oursNudged = 0, bulletWithin1e3 = 0, bulletTolerance = 0;
  int bulletSpurious = 0;
  std::vector<std::string> oursFailures, bulletFailures;
  for (std::size_t i = 0; i < rays.size(); ++i) {
    const Ray& r = rays[i];
    const glm::dvec3 o(r.origin), d(r.dir);
    const std::optional<RayHit> h = world_.Raycast(r.origin, r.dir * 3.0f, r.maxDistance);
    const RefHit ours = h ? RefHit{true, h->distance, h->body.value} : RefHit{};
    if (h) {
      ++hits;
      ASSERT_NEAR(glm::length(h->normal), 1.0f, 1e-4f);
      EXPECT_LE(glm::dot(h->normal, r.dir), 1e-4f) << "normal must face the ray origin";
      EXPECT_LT(glm::length(h->point - (r.origin + r.dir * h->distance)), 1e-3f);
    }
    if (i % 4 == 2) ++insideStarts;

    const double cosIn = h ? std::max(0.01, -static_cast<double>(glm::dot(h->normal, r.dir))) : 1.0;
    const RefHit exact = exact_.Cast(o, d, r.maxDistance, kAllLayers, false);
    if (!SameAnswer(exact, ours, 1e-4 / cosIn, exact_, o, d)) {
      if (ExplainedByNudge(ours, r, 1e-4, 1e-4 / cosIn, exact_))
        ++oursNudged;
      else if (oursFailures.size() < 5)
        oursFailures.push_back(Describe(r, exact, ours));
      else
        oursFailures.push_back("");
    }

    const double length = std::isinf(r.maxDistance) ? 200.0 : r.maxDistance;
    const RefHit bullet = bullet_.Cast(o, d, length);
    if (SameAnswer(ours, bullet, 1e-3, exact_, o, d)) {
      ++bulletWithin1e3;
    } else if (BulletRuleAllows(bullet, r, exact_)) {
      ++bulletTolerance;
    } else if (BulletHitIsSpurious(bullet, r, exact_)) {
      ++bulletSpurious;
    } else if (bulletFailures.size() < 5) {
      bulletFailures.push_back(Describe(r, bullet, ours));
    } else {
      bulletFailures.push_back("");
    }
  }
  std::printf(
      "rays %zu, hits %d, inside starts %d; ours grazing %d; Bullet within 1e-3: %d, "
      "within its own tolerance: %d, spurious Bullet hits: %d\n",
      rays.size(), hits, insideStarts, oursNudged, bulletWithin1e3, bulletTolerance,
      bulletSpurious);
  EXPECT_TRUE(oursFailures.empty())
      << oursFailures.size() << " rays differ from the exact reference; first: "
      << (oursFailures.empty() ? "" : oursFailures[0]);
  EXPECT_TRUE(bulletFailures.empty())
      << bulletFailures.size()
      << " rays differ from Bullet; first: " << (bulletFailures.empty() ? "" : bulletFailures[0]);
  // The scene must really exercise hits, and grazing cases must stay rare exceptions.
  EXPECT_GT(hits, static_cast<int>(rays.size()) / 2);
  EXPECT_GT(bulletWithin1e3, static_cast<int>(rays.size()) * 8 / 10);
  EXPECT_LT(bulletSpurious, static_cast<int>(rays.size()) / 50);
  EXPECT_LT(oursNudged, static_cast<int>(rays.size()) / 200);
}

TEST_F(RaycastAgreement, MasksAndTriggerFilterMatchReference) {
  BuildScene(777u, 200);
  const std::vector<Ray> rays = MakeRays(5u, 2000);
  const std::array<LayerBits, 3> masks = {LayerBit(0), LayerBit(1) | LayerBit(3), ~LayerBit(0)};
  int failures = 0, hits = 0;
  std::string first;
  for (const Ray& r : rays) {
    for (LayerBits mask : masks) {
      for (QueryTriggers qt : {QueryTriggers::Collide, QueryTriggers::Ignore}) {
        const std::optional<RayHit> h = world_.Raycast(r.origin, r.dir, r.maxDistance, mask, qt);
        const RefHit ours = h ? RefHit{true, h->distance, h->body.value} : RefHit{};
        const glm::dvec3 o(r.origin), d(r.dir);
        const RefHit exact = exact_.Cast(o, d, r.maxDistance, mask, qt == QueryTriggers::Ignore);
        hits += ours.hit;
        if (h) {
          const BodyDesc* desc = world_.Desc(h->body);
          ASSERT_NE(desc, nullptr);
          EXPECT_TRUE(LayerBit(desc->layer) & mask);
          if (qt == QueryTriggers::Ignore) {
            EXPECT_FALSE(desc->isTrigger);
          }
        }
        const double cosIn =
            h ? std::max(0.01, -static_cast<double>(glm::dot(h->normal, r.dir))) : 1.0;
        if (!SameAnswer(exact, ours, 1e-4 / cosIn, exact_, o, d)) {
          // Only grazing rays may differ; the nudge check below must explain them.
          AnalyticReference filtered;
          for (const Resolved& s : resolved_)
            if ((LayerBit(s.layer) & mask) && !(qt == QueryTriggers::Ignore && s.trigger))
              filtered.Add(s);
          if (!ExplainedByNudge(ours, r, 1e-4, 1e-4 / cosIn, filtered)) {
            if (failures++ == 0) first = Describe(r, exact, ours);
          }
        }
      }
    }
  }
  EXPECT_EQ(failures, 0) << first;
  EXPECT_GT(hits, 1000);
}

}  // namespace
}  // namespace tov
