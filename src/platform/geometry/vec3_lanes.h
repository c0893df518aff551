#pragma once
// Four packed glm::vec3 (twelve floats in a row) to and from one SSE register per axis, for
// loops that work on four vertices or directions at a time. Only where SSE2 is
// (TOV_VEC3_LANES is defined then); every caller keeps a plain loop for the rest.
#include <glm/vec3.hpp>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TOV_VEC3_LANES 1

namespace tov {

struct Vec3Lanes {
  __m128 x, y, z;
};

static_assert(sizeof(glm::vec3) == 3 * sizeof(float));

// v[0..3], one axis a register.
inline Vec3Lanes LoadVec3Lanes(const glm::vec3* v) {
  const float* p = reinterpret_cast<const float*>(v);
  const __m128 a = _mm_loadu_ps(p);      // x0 y0 z0 x1
  const __m128 b = _mm_loadu_ps(p + 4);  // y1 z1 x2 y2
  const __m128 c = _mm_loadu_ps(p + 8);  // z2 x3 y3 z3
  return {
      _mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0)),
      _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                     _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0)),
      _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)), c, _MM_SHUFFLE(3, 0, 2, 0))};
}

// Lane k of x, y and z into v[k].
inline void StoreVec3Lanes(glm::vec3* v, __m128 x, __m128 y, __m128 z) {
  float* p = reinterpret_cast<float*>(v);
  const __m128 xyLow = _mm_unpacklo_ps(x, y);   // x0 y0 x1 y1
  const __m128 xyHigh = _mm_unpackhi_ps(x, y);  // x2 y2 x3 y3
  _mm_storeu_ps(p, _mm_shuffle_ps(xyLow, _mm_shuffle_ps(z, xyLow, _MM_SHUFFLE(2, 2, 0, 0)),
                                  _MM_SHUFFLE(2, 0, 1, 0)));
  _mm_storeu_ps(p + 4, _mm_shuffle_ps(_mm_shuffle_ps(xyLow, z, _MM_SHUFFLE(1, 1, 3, 3)), xyHigh,
                                      _MM_SHUFFLE(1, 0, 2, 0)));
  const __m128 zx = _mm_shuffle_ps(z, xyHigh, _MM_SHUFFLE(3, 2, 3, 2));  // z2 z3 x3 y3
  _mm_storeu_ps(p + 8, _mm_shuffle_ps(zx, zx, _MM_SHUFFLE(1, 3, 2, 0)));
}

}  // namespace tov
#endif
