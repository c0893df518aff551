#pragma once
// Exact ray and sphere tests against the collider primitives, in world space.
//
// Ray rule: a ray finds the first point t >= 0 where it enters a solid from outside. A ray
// whose origin is strictly inside a box, sphere or capsule does not hit that shape (it
// goes on to whatever lies beyond). Boundaries are closed: a ray that just grazes an edge
// or a face hits it. Triangles are two-sided. Directions must be unit length.
//
// Overlap rule: closed sets; touching counts as overlapping.
#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

namespace tov::shape_math {

// Box: centre, world axes (columns of a rotation), half extents along those axes.
// Written without data-dependent branches on the slab order: the ray cast calls it for
// every box whose bounds a ray meets.
inline bool RayBox(const glm::vec3& origin, const glm::vec3& dir, const glm::vec3& center,
                   const glm::mat3& axes, const glm::vec3& half, float tMax, float& tOut,
                   glm::vec3* normalOut = nullptr) {
  const glm::vec3 rel = origin - center;
  float tEnter = -INFINITY;
  float tExit = INFINITY;
  int enterAxis = 0;
  float enterSign = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float o = glm::dot(axes[i], rel);
    const float d = glm::dot(axes[i], dir);
    if (std::fabs(d) < 1e-12f) {
      // Parallel to this pair of faces: inside the slab or never.
      if (o < -half[i] || o > half[i]) return false;
      continue;
    }
    const float inv = 1.0f / d;
    const float t1 = (-half[i] - o) * inv;
    const float t2 = (half[i] - o) * inv;
    const bool flipped = t1 > t2;  // entering through the +axis face
    const float tNear = flipped ? t2 : t1;
    const float tFar = flipped ? t1 : t2;
    const bool later = tNear > tEnter;
    tEnter = later ? tNear : tEnter;
    enterAxis = later ? i : enterAxis;
    enterSign = later ? (flipped ? 1.0f : -1.0f) : enterSign;
    tExit = tFar < tExit ? tFar : tExit;
  }
  // tEnter < 0: the origin is inside (or the box is behind).
  if (tEnter > tExit || tEnter < 0.0f || tEnter > tMax) return false;
  tOut = tEnter;
  if (normalOut) *normalOut = axes[enterAxis] * enterSign;
  return true;
}

inline bool RaySphere(const glm::vec3& origin, const glm::vec3& dir, const glm::vec3& center,
                      float radius, float tMax, float& tOut, glm::vec3* normalOut = nullptr) {
  const glm::vec3 rel = origin - center;
  const float b = glm::dot(rel, dir);
  const float c = glm::dot(rel, rel) - radius * radius;
  if (c < 0.0f || b > 0.0f) return false;  // inside, or outside and heading away
  const float disc = b * b - c;
  if (disc < 0.0f) return false;
  // c / (-b + sqrt) is the near root without the cancellation of -b - sqrt.
  const float denom = -b + std::sqrt(disc);
  const float t = denom > 0.0f ? c / denom : 0.0f;
  if (t > tMax) return false;
  tOut = t;
  if (normalOut) {
    const glm::vec3 n = rel + dir * t;
    const float len = glm::length(n);
    *normalOut = len > 0.0f ? n / len : -dir;
  }
  return true;
}

inline glm::vec3 ClosestOnSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  if (len2 <= 0.0f) return a;
  const float s = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
  return a + ab * s;
}

// Capsule: the segment a..b swept by `radius`.
inline bool RayCapsule(const glm::vec3& origin, const glm::vec3& dir, const glm::vec3& a,
                       const glm::vec3& b, float radius, float tMax, float& tOut,
                       glm::vec3* normalOut = nullptr) {
  const glm::vec3 axis = b - a;
  const float len = glm::length(axis);
  if (len < 1e-7f) return RaySphere(origin, dir, a, radius, tMax, tOut, normalOut);
  const glm::vec3 closest = ClosestOnSegment(origin, a, b);
  const glm::vec3 off = origin - closest;
  if (glm::dot(off, off) < radius * radius) return false;  // starts inside

  float best = INFINITY;
  // Side of the cylinder. Entering through an end disc means entering a cap sphere
  // first, so the side and the two spheres cover every first entry.
  const glm::vec3 u = axis / len;
  const glm::vec3 rel = origin - a;
  const float du = glm::dot(dir, u);
  const float ou = glm::dot(rel, u);
  const glm::vec3 dp = dir - u * du;
  const glm::vec3 op = rel - u * ou;
  const float qa = glm::dot(dp, dp);
  if (qa > 1e-12f) {
    const float qb = glm::dot(op, dp);
    const float qc = glm::dot(op, op) - radius * radius;
    if (qc >= 0.0f && qb < 0.0f) {
      const float disc = qb * qb - qa * qc;
      if (disc >= 0.0f) {
        const float t = qc / (-qb + std::sqrt(disc));
        const float y = ou + t * du;
        if (y >= 0.0f && y <= len) best = t;
      }
    }
  }
  float t = 0.0f;
  if (RaySphere(origin, dir, a, radius, std::min(best, tMax), t)) best = std::min(best, t);
  if (RaySphere(origin, dir, b, radius, std::min(best, tMax), t)) best = std::min(best, t);
  if (best == INFINITY || best > tMax) return false;  // nothing found (tMax may be infinite)
  tOut = best;
  if (normalOut) {
    const glm::vec3 p = origin + dir * best;
    const glm::vec3 n = p - ClosestOnSegment(p, a, b);
    const float nl = glm::length(n);
    *normalOut = nl > 0.0f ? n / nl : -dir;
  }
  return true;
}

// Two-sided triangle (Moller-Trumbore); the normal faces the ray origin.
inline bool RayTriangle(const glm::vec3& origin, const glm::vec3& dir, const glm::vec3& v0,
                        const glm::vec3& v1, const glm::vec3& v2, float tMax, float& tOut,
                        glm::vec3* normalOut = nullptr) {
  const glm::vec3 e1 = v1 - v0;
  const glm::vec3 e2 = v2 - v0;
  const glm::vec3 p = glm::cross(dir, e2);
  const float det = glm::dot(e1, p);
  if (std::fabs(det) < 1e-20f) return false;  // parallel to the plane
  const float inv = 1.0f / det;
  const glm::vec3 s = origin - v0;
  const float u = glm::dot(s, p) * inv;
  if (u < 0.0f || u > 1.0f) return false;
  const glm::vec3 q = glm::cross(s, e1);
  const float v = glm::dot(dir, q) * inv;
  if (v < 0.0f || u + v > 1.0f) return false;
  const float t = glm::dot(e2, q) * inv;
  if (t < 0.0f || t > tMax) return false;
  tOut = t;
  if (normalOut) {
    glm::vec3 n = glm::cross(e1, e2);
    const float nl = glm::length(n);
    n = nl > 0.0f ? n / nl : -dir;
    *normalOut = glm::dot(n, dir) > 0.0f ? -n : n;
  }
  return true;
}

// Closest point of triangle v0 v1 v2 to p (Ericson, Real-Time Collision Detection 5.1.5).
inline glm::vec3 ClosestOnTriangle(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b,
                                   const glm::vec3& c) {
  const glm::vec3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  if (d1 <= 0.0f && d2 <= 0.0f) return a;
  const glm::vec3 bp = p - b;
  const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0.0f && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
  const glm::vec3 cp = p - c;
  const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0.0f && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const float denom = 1.0f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

inline float Length2(const glm::vec3& v) { return glm::dot(v, v); }

inline bool SphereBox(const glm::vec3& c, float r, const glm::vec3& center, const glm::mat3& axes,
                      const glm::vec3& half) {
  const glm::vec3 rel = c - center;
  float d2 = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float o = glm::dot(axes[i], rel);
    const float excess = std::fabs(o) - half[i];
    if (excess > 0.0f) d2 += excess * excess;
  }
  return d2 <= r * r;
}

inline bool SphereSphere(const glm::vec3& c, float r, const glm::vec3& center, float radius) {
  const float sum = r + radius;
  return Length2(c - center) <= sum * sum;
}

inline bool SphereCapsule(const glm::vec3& c, float r, const glm::vec3& a, const glm::vec3& b,
                          float radius) {
  const float sum = r + radius;
  return Length2(c - ClosestOnSegment(c, a, b)) <= sum * sum;
}

inline bool SphereTriangle(const glm::vec3& c, float r, const glm::vec3& v0, const glm::vec3& v1,
                           const glm::vec3& v2) {
  return Length2(c - ClosestOnTriangle(c, v0, v1, v2)) <= r * r;
}

}  // namespace tov::shape_math
