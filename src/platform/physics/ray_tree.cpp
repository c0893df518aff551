#include "platform/physics/ray_tree.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>

#if (defined(__SSE__) || defined(_M_X64)) && !defined(TOV_RAY_TREE_NO_SIMD)
#include <xmmintrin.h>
#define TOV_RAY_TREE_SSE 1
#endif

#include "platform/geometry/vec3_lanes.h"
#include "platform/physics/shape_math.h"

namespace tov {

namespace {

constexpr int kBins = 12;
// Below this depth splits follow the surface-area heuristic; deeper ranges (only from
// degenerate input) are halved, which bounds the depth by 32 + log2(count).
constexpr int kSahDepth = 32;

float HalfArea(const glm::vec3& min, const glm::vec3& max) {
  const glm::vec3 e = glm::max(max - min, glm::vec3(0.0f));
  return e.x * e.y + e.y * e.z + e.z * e.x;
}

// Node bounds grow by a hair so that the float slab test never rejects a box that the
// exact primitive test would graze.
glm::vec3 Pad(const glm::vec3& v) { return glm::abs(v) * 1e-6f + glm::vec3(1e-4f); }

// Where a direction in the horizontal plane points, as a number in [0, 4) that grows with
// its angle from +x towards +z: no trigonometry, and opposite directions are 2 apart.
float Turn(float x, float z) {
  const float sum = std::fabs(x) + std::fabs(z);
  if (!(sum > 0.0f)) return 0.0f;
  const float p = x / sum;
  return z >= 0.0f ? 1.0f - p : 3.0f + p;
}

// A turn difference brought into (-2, 2].
float Wrapped(float d) {
  if (d > 2.0f) d -= 4.0f;
  if (d <= -2.0f) d += 4.0f;
  return d;
}

// How many of the first n values hold `pred`, which holds for a leading run of them. Each
// halving step picks its half with a select, not a branch to guess wrong.
template <class Pred>
std::size_t LeadingRun(const float* v, std::size_t n, Pred pred) {
  if (n == 0) return 0;
  const float* base = v;
  while (n > 1) {
    const std::size_t half = n / 2;
    base = pred(base[half - 1]) ? base + half : base;
    n -= half;
  }
  return static_cast<std::size_t>(base - v) + (pred(*base) ? 1 : 0);
}

// Where the range [low, high] begins and ends among n turns that run one way (rising: the
// turns below low, and those not above high; falling: those above high, and those not below
// low), as LeadingRun finds them. Counted four at a time over every turn rather than found
// by halving, for the few rays of a cone: the halving is a chain of dependent loads, the
// count is not.
template <bool Rising>
void CountRange(const float* v, std::size_t n, float low, float high, std::size_t& begin,
                std::size_t& end) {
  std::size_t i = 0;
  begin = 0;
  end = 0;
#if defined(TOV_RAY_TREE_SSE) && defined(TOV_VEC3_LANES)
  // A true lane is all ones, -1 as an integer: subtracting it counts it.
  const __m128 lo = _mm_set1_ps(low), hi = _mm_set1_ps(high);
  __m128i before = _mm_setzero_si128(), upTo = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    const __m128 t = _mm_loadu_ps(v + i);
    before =
        _mm_sub_epi32(before, _mm_castps_si128(Rising ? _mm_cmplt_ps(t, lo) : _mm_cmpgt_ps(t, hi)));
    upTo =
        _mm_sub_epi32(upTo, _mm_castps_si128(Rising ? _mm_cmple_ps(t, hi) : _mm_cmpge_ps(t, lo)));
  }
  alignas(16) std::uint32_t lanes[2][4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), before);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), upTo);
  begin = std::size_t{lanes[0][0]} + lanes[0][1] + lanes[0][2] + lanes[0][3];
  end = std::size_t{lanes[1][0]} + lanes[1][1] + lanes[1][2] + lanes[1][3];
#endif
  for (; i < n; ++i) {
    begin += Rising ? v[i] < low : v[i] > high;
    end += Rising ? v[i] <= high : v[i] >= low;
  }
}

// Room on each side of a prim's range of turns for the rounding of its corners' turns,
// with plenty to spare: a ray let in by it is only tested for nothing.
constexpr float kTurnPad = 1e-3f;

// A rectangle of the horizontal plane: centre, unit axes and half extents (grown for the
// rounding of its corners), and a point in its frame.
struct Rectangle {
  glm::vec2 center, u, v, half, local;
};

// The range of turns in which rays from the point meet the rectangle, padded, into `entry`.
// From outside they meet it between the two corners that bound it as seen from there, the
// turns growing from the first to the second. Inside it, or so near the line of a side that
// the two corners are nearly opposite and their order unsure, every turn.
void TurnRange(const Rectangle& r, HorizontalFan::Entry& entry) {
  const float sx = r.local.x > r.half.x ? 1.0f : r.local.x < -r.half.x ? -1.0f : 0.0f;
  const float sz = r.local.y > r.half.y ? 1.0f : r.local.y < -r.half.y ? -1.0f : 0.0f;
  if (sx == 0.0f && sz == 0.0f) return;
  // In the frame: beyond one side, its two ends; beyond a corner, its two neighbours.
  glm::vec2 a, b;
  if (sz == 0.0f) {
    a = {sx * r.half.x, -r.half.y};
    b = {sx * r.half.x, r.half.y};
  } else if (sx == 0.0f) {
    a = {-r.half.x, sz * r.half.y};
    b = {r.half.x, sz * r.half.y};
  } else {
    a = {sx * r.half.x, -sz * r.half.y};
    b = {-sx * r.half.x, sz * r.half.y};
  }
  // From the point, in the world.
  const glm::vec2 toA = r.u * (a.x - r.local.x) + r.v * (a.y - r.local.y);
  const glm::vec2 toB = r.u * (b.x - r.local.x) + r.v * (b.y - r.local.y);
  const float cross = toA.x * toB.y - toA.y * toB.x;
  if (!(cross * cross > 1e-6f * glm::dot(toA, toA) * glm::dot(toB, toB))) return;
  const glm::vec2& from = cross > 0.0f ? toA : toB;
  const glm::vec2& to = cross > 0.0f ? toB : toA;
  const float start = Turn(from.x, from.y);
  float span = Turn(to.x, to.y) - start;
  if (span < 0.0f) span += 4.0f;
  span += 2.0f * kTurnPad;
  if (!(span < 2.0f)) return;
  float first = start - kTurnPad;
  if (first < 0.0f) first += 4.0f;
  entry.low = first;
  entry.span = span;
}

}  // namespace

void PrimBounds(const TreePrim& p, glm::vec3& min, glm::vec3& max) {
  switch (p.kind) {
    case PrimKind::Box: {
      const glm::mat3 absAxes(glm::abs(p.axes[0]), glm::abs(p.axes[1]), glm::abs(p.axes[2]));
      const glm::vec3 ext = absAxes * p.p1;
      min = p.p0 - ext;
      max = p.p0 + ext;
      return;
    }
    case PrimKind::Sphere:
      min = p.p0 - glm::vec3(p.radius);
      max = p.p0 + glm::vec3(p.radius);
      return;
    case PrimKind::Capsule:
      min = glm::min(p.p0, p.p1) - glm::vec3(p.radius);
      max = glm::max(p.p0, p.p1) + glm::vec3(p.radius);
      return;
    case PrimKind::Triangle:
      min = glm::min(p.p0, glm::min(p.p1, p.p2));
      max = glm::max(p.p0, glm::max(p.p1, p.p2));
      return;
  }
}

void RayTree::Clear() {
  wide_.clear();
  prims_.clear();
  filters_.clear();
  boxes_.clear();
  spheres_.clear();
  capsules_.clear();
  triangles_.clear();
  depth_ = 0;
}

void RayTree::Build(const std::vector<TreePrim>& prims) {
  Clear();
  if (prims.empty()) return;
  std::vector<BuildItem>& items = buildItems_;
  items.resize(prims.size());
  for (std::uint32_t i = 0; i < prims.size(); ++i) {
    glm::vec3 lo, hi;
    PrimBounds(prims[i], lo, hi);
    lo -= Pad(lo);
    hi += Pad(hi);
    items[i] = BuildItem{lo, hi, (lo + hi) * 0.5f, i};
  }
  std::vector<Node>& nodes = buildNodes_;
  nodes.clear();
  nodes.reserve(2 * prims.size());
  nodes.push_back(Node{});
  Subdivide(nodes, 0, items, 0, static_cast<std::uint32_t>(items.size()), 1);
  // Leaves address contiguous prim ranges: store prims in item order.
  prims_.reserve(prims.size());
  for (const BuildItem& item : items) prims_.push_back(prims[item.prim]);
  FillShapes();
  wide_.reserve(nodes.size() / 2 + 1);
  Collapse(nodes, 0);
  FillLayers();
}

void RayTree::FillShapes() {
  filters_.resize(prims_.size());
  for (std::size_t i = 0; i < prims_.size(); ++i) {
    const TreePrim& p = prims_[i];
    PrimFilter& f = filters_[i];
    f.layerBit = p.layerBit;
    f.body = p.body;
    f.kind = p.kind;
    f.trigger = p.trigger;
    f.enabled = p.enabled;
    switch (p.kind) {
      case PrimKind::Box:
        f.shape = static_cast<std::uint32_t>(boxes_.size());
        boxes_.push_back(BoxShape{});
        for (int j = 0; j < 3; ++j) {
          for (int i = 0; i < 3; ++i) boxes_.back().cols[j][i] = p.axes[i][j];
          boxes_.back().center[j] = p.p0[j];
          boxes_.back().half[j] = p.p1[j];
        }
        break;
      case PrimKind::Sphere:
        f.shape = static_cast<std::uint32_t>(spheres_.size());
        spheres_.push_back(SphereShape{p.p0, p.radius});
        break;
      case PrimKind::Capsule:
        f.shape = static_cast<std::uint32_t>(capsules_.size());
        capsules_.push_back(CapsuleShape{p.p0, p.p1, p.radius});
        break;
      case PrimKind::Triangle:
        f.shape = static_cast<std::uint32_t>(triangles_.size());
        triangles_.push_back(TriangleShape{p.p0, p.p1, p.p2});
        break;
    }
  }
}

void RayTree::SetBodyFlags(std::uint32_t body, LayerBits layerBit, bool trigger, bool enabled) {
  bool changed = false;
  for (std::size_t i = 0; i < prims_.size(); ++i) {
    if (prims_[i].body != body) continue;
    prims_[i].layerBit = filters_[i].layerBit = layerBit;
    prims_[i].trigger = filters_[i].trigger = trigger;
    prims_[i].enabled = filters_[i].enabled = enabled;
    changed = true;
  }
  if (changed) FillLayers();
}

void RayTree::FillLayers() {
  // Children come after their parent: backwards, every child is done before its parent.
  for (std::size_t n = wide_.size(); n-- > 0;) {
    WideNode& w = wide_[n];
    for (int k = 0; k < kWidth; ++k) {
      const std::uint32_t child = w.child[k];
      LayerBits bits = 0;
      if (child == kNoChild) {
      } else if (child & kPrimChild) {
        const PrimFilter& f = filters_[child & ~kPrimChild];
        bits = f.enabled ? f.layerBit : 0;
      } else {
        for (LayerBits b : wide_[child].layers) bits |= b;
      }
      w.layers[k] = bits;
    }
  }
}

std::uint32_t RayTree::Collapse(const std::vector<Node>& nodes, std::uint32_t binary) {
  // A wide node takes up to four descendants of a binary node: open the inner child with
  // the largest surface until four are gathered or only leaves remain.
  auto area = [&nodes](std::uint32_t i) { return HalfArea(nodes[i].min, nodes[i].max); };
  std::uint32_t kids[kWidth];
  int n = 0;
  if (nodes[binary].count > 0) {
    kids[n++] = binary;  // a leaf root becomes the single child
  } else {
    kids[n++] = nodes[binary].first;
    kids[n++] = nodes[binary].first + 1;
  }
  while (n < kWidth) {
    int open = -1;
    float widest = -1.0f;
    for (int k = 0; k < n; ++k) {
      if (nodes[kids[k]].count == 0 && area(kids[k]) > widest) {
        widest = area(kids[k]);
        open = k;
      }
    }
    if (open < 0) break;
    const std::uint32_t left = nodes[kids[open]].first;
    kids[open] = left;
    kids[n++] = left + 1;
  }
  const auto index = static_cast<std::uint32_t>(wide_.size());
  wide_.push_back(WideNode{});
  WideNode w{};
  for (int k = 0; k < kWidth; ++k) {
    for (int a = 0; a < 3; ++a) {
      w.bounds[a][k] = k < n ? nodes[kids[k]].min[a] : INFINITY;
      w.bounds[3 + a][k] = k < n ? nodes[kids[k]].max[a] : -INFINITY;
    }
    w.child[k] = kNoChild;
    if (k >= n) continue;
    const Node& kid = nodes[kids[k]];
    if (kid.count > 0) {
      assert(kid.count == 1);
      w.child[k] = kid.first | kPrimChild;
    } else {
      w.child[k] = Collapse(nodes, kids[k]);  // may grow wide_: write w back afterwards
    }
  }
  wide_[index] = w;
  return index;
}

void RayTree::Subdivide(std::vector<Node>& nodes, std::uint32_t nodeIndex,
                        std::vector<BuildItem>& items, std::uint32_t begin, std::uint32_t end,
                        int depth) {
  depth_ = std::max(depth_, depth);
  glm::vec3 lo(INFINITY), hi(-INFINITY), clo(INFINITY), chi(-INFINITY);
  for (std::uint32_t i = begin; i < end; ++i) {
    lo = glm::min(lo, items[i].min);
    hi = glm::max(hi, items[i].max);
    clo = glm::min(clo, items[i].centroid);
    chi = glm::max(chi, items[i].centroid);
  }
  nodes[nodeIndex].min = lo;
  nodes[nodeIndex].max = hi;
  const std::uint32_t count = end - begin;
  if (count == 1) {
    // One prim per leaf: the wide node's box test is then the prim's own box test.
    nodes[nodeIndex].first = begin;
    nodes[nodeIndex].count = 1;
    return;
  }

  // Binned SAH over all three axes.
  struct Bin {
    glm::vec3 min{INFINITY}, max{-INFINITY};
    std::uint32_t count = 0;
  };
  float bestCost = INFINITY;
  int bestAxis = -1;
  int bestSplit = 0;
  const glm::vec3 extent = chi - clo;
  for (int axis = 0; axis < 3 && depth < kSahDepth; ++axis) {
    if (extent[axis] <= 1e-9f) continue;
    std::array<Bin, kBins> bins{};
    const float scale = kBins / extent[axis];
    for (std::uint32_t i = begin; i < end; ++i) {
      const int b =
          std::min(kBins - 1, static_cast<int>((items[i].centroid[axis] - clo[axis]) * scale));
      bins[b].count++;
      bins[b].min = glm::min(bins[b].min, items[i].min);
      bins[b].max = glm::max(bins[b].max, items[i].max);
    }
    std::array<float, kBins - 1> leftArea{}, rightArea{};
    std::array<std::uint32_t, kBins - 1> leftCount{}, rightCount{};
    Bin acc;
    for (int i = 0; i < kBins - 1; ++i) {
      acc.count += bins[i].count;
      acc.min = glm::min(acc.min, bins[i].min);
      acc.max = glm::max(acc.max, bins[i].max);
      leftCount[i] = acc.count;
      leftArea[i] = acc.count ? HalfArea(acc.min, acc.max) : 0.0f;
    }
    acc = Bin{};
    for (int i = kBins - 1; i > 0; --i) {
      acc.count += bins[i].count;
      acc.min = glm::min(acc.min, bins[i].min);
      acc.max = glm::max(acc.max, bins[i].max);
      rightCount[i - 1] = acc.count;
      rightArea[i - 1] = acc.count ? HalfArea(acc.min, acc.max) : 0.0f;
    }
    for (int i = 0; i < kBins - 1; ++i) {
      if (leftCount[i] == 0 || rightCount[i] == 0) continue;
      const float cost = leftArea[i] * leftCount[i] + rightArea[i] * rightCount[i];
      if (cost < bestCost) {
        bestCost = cost;
        bestAxis = axis;
        bestSplit = i;
      }
    }
  }

  std::uint32_t mid = begin;
  if (bestAxis >= 0) {
    const float scale = kBins / extent[bestAxis];
    auto it =
        std::partition(items.begin() + begin, items.begin() + end, [&](const BuildItem& item) {
          const int b = std::min(
              kBins - 1, static_cast<int>((item.centroid[bestAxis] - clo[bestAxis]) * scale));
          return b <= bestSplit;
        });
    mid = static_cast<std::uint32_t>(it - items.begin());
  }
  if (mid == begin || mid == end) {
    // Coincident centroids or a deep range: halve it so the depth stays logarithmic.
    int axis = 0;
    if (extent.y > extent[axis]) axis = 1;
    if (extent.z > extent[axis]) axis = 2;
    mid = begin + count / 2;
    std::nth_element(items.begin() + begin, items.begin() + mid, items.begin() + end,
                     [axis](const BuildItem& a, const BuildItem& b) {
                       return a.centroid[axis] < b.centroid[axis];
                     });
  }

  const auto left = static_cast<std::uint32_t>(nodes.size());
  nodes.push_back(Node{});
  nodes.push_back(Node{});
  nodes[nodeIndex].first = left;
  nodes[nodeIndex].count = 0;
  Subdivide(nodes, left, items, begin, mid, depth + 1);
  Subdivide(nodes, left + 1, items, mid, end, depth + 1);
}

namespace {

#ifdef TOV_RAY_TREE_SSE
// The ray origin in the box's frame.
template <class Shape>
__m128 BoxLocalOrigin(const Shape& s, const glm::vec3& o) {
  const __m128 c0 = _mm_load_ps(s.cols[0]), c1 = _mm_load_ps(s.cols[1]),
               c2 = _mm_load_ps(s.cols[2]);
  const __m128 rx = _mm_set1_ps(o.x - s.center[0]), ry = _mm_set1_ps(o.y - s.center[1]),
               rz = _mm_set1_ps(o.z - s.center[2]);
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, rx), _mm_mul_ps(c1, ry)), _mm_mul_ps(c2, rz));
}

// The box test from the origin in the box's frame, `lo`.
template <class Shape>
[[gnu::always_inline]] inline bool RayBoxLocal(const Shape& s, __m128 lo, const glm::vec3& d,
                                               float tMax, float& tOut, glm::vec3& normal) {
  const __m128 c0 = _mm_load_ps(s.cols[0]), c1 = _mm_load_ps(s.cols[1]),
               c2 = _mm_load_ps(s.cols[2]);
  const __m128 ld =
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(d.x)), _mm_mul_ps(c1, _mm_set1_ps(d.y))),
                 _mm_mul_ps(c2, _mm_set1_ps(d.z)));
  const __m128 half = _mm_load_ps(s.half);
  const __m128 signBit = _mm_set1_ps(-0.0f);
  // Parallel to a pair of faces: inside that slab or never (lane 3 is always inside).
  const __m128 parallel = _mm_cmplt_ps(_mm_andnot_ps(signBit, ld), _mm_set1_ps(1e-12f));
  const __m128 outside =
      _mm_or_ps(_mm_cmplt_ps(lo, _mm_xor_ps(half, signBit)), _mm_cmpgt_ps(lo, half));
  if (_mm_movemask_ps(_mm_and_ps(parallel, outside)) != 0) return false;
  const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), ld);
  const __m128 t1 = _mm_mul_ps(_mm_sub_ps(_mm_xor_ps(half, signBit), lo), inv);
  const __m128 t2 = _mm_mul_ps(_mm_sub_ps(half, lo), inv);
  const __m128 flipped = _mm_cmpgt_ps(t1, t2);
  // min/max by the comparison itself, as the scalar test swaps on t1 > t2.
  __m128 tNear = _mm_or_ps(_mm_and_ps(flipped, t2), _mm_andnot_ps(flipped, t1));
  __m128 tFar = _mm_or_ps(_mm_and_ps(flipped, t1), _mm_andnot_ps(flipped, t2));
  tNear = _mm_or_ps(_mm_and_ps(parallel, _mm_set1_ps(-INFINITY)), _mm_andnot_ps(parallel, tNear));
  tFar = _mm_or_ps(_mm_and_ps(parallel, _mm_set1_ps(INFINITY)), _mm_andnot_ps(parallel, tFar));
  alignas(16) float n[4], f[4];
  _mm_store_ps(n, tNear);
  _mm_store_ps(f, tFar);
  // The first axis with the largest entry wins, as in the scalar loop.
  int axis = 0;
  float tEnter = n[0];
  if (n[1] > tEnter) {
    tEnter = n[1];
    axis = 1;
  }
  if (n[2] > tEnter) {
    tEnter = n[2];
    axis = 2;
  }
  const float tExit = std::min(std::min(f[0], f[1]), f[2]);
  if (tEnter > tExit || tEnter < 0.0f || tEnter > tMax) return false;
  tOut = tEnter;
  const float sign = (_mm_movemask_ps(flipped) >> axis) & 1 ? 1.0f : -1.0f;
  normal = glm::vec3(s.cols[0][axis], s.cols[1][axis], s.cols[2][axis]) * sign;
  return true;
}

// RayBoxLocal for four horizontal rays (x and z of their unit directions) at once, against
// a box turned only about the vertical that the rays' plane cuts: its y slab holds the
// origin and is parallel to every ray, and the y parts of the rays' local directions are
// 0, so only the x and z slabs remain, worked out as RayBoxLocal works them out. Returns
// the lanes that hit within tMax, with their distances, whether z was the axis of entry
// and whether that slab was met from its far side.
template <class Shape>
int UprightBoxFour(const Shape& s, const float* lo, __m128 dx, __m128 dz, __m128 tMax,
                   __m128& tEnter, int& zEntered, int& flippedOfEntry) {
  const __m128 signBit = _mm_set1_ps(-0.0f);
  const __m128 tiny = _mm_set1_ps(1e-12f);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 ldx = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(s.cols[0][0]), dx),
                                _mm_mul_ps(_mm_set1_ps(s.cols[2][0]), dz));
  const __m128 ldz = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(s.cols[0][2]), dx),
                                _mm_mul_ps(_mm_set1_ps(s.cols[2][2]), dz));
  const float hx = s.half[0], hz = s.half[2];
  const __m128 parallelX = _mm_cmplt_ps(_mm_andnot_ps(signBit, ldx), tiny);
  const __m128 parallelZ = _mm_cmplt_ps(_mm_andnot_ps(signBit, ldz), tiny);
  const bool outsideX = lo[0] < -hx || lo[0] > hx;
  const bool outsideZ = lo[2] < -hz || lo[2] > hz;
  __m128 dead = _mm_setzero_ps();
  if (outsideX) dead = _mm_or_ps(dead, parallelX);
  if (outsideZ) dead = _mm_or_ps(dead, parallelZ);
  const __m128 invX = _mm_div_ps(one, ldx);
  const __m128 invZ = _mm_div_ps(one, ldz);
  const __m128 t1x = _mm_mul_ps(_mm_set1_ps(-hx - lo[0]), invX);
  const __m128 t2x = _mm_mul_ps(_mm_set1_ps(hx - lo[0]), invX);
  const __m128 t1z = _mm_mul_ps(_mm_set1_ps(-hz - lo[2]), invZ);
  const __m128 t2z = _mm_mul_ps(_mm_set1_ps(hz - lo[2]), invZ);
  const __m128 flippedX = _mm_cmpgt_ps(t1x, t2x);
  const __m128 flippedZ = _mm_cmpgt_ps(t1z, t2z);
  auto select = [](__m128 m, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b));
  };
  const __m128 nearX = select(parallelX, _mm_set1_ps(-INFINITY), select(flippedX, t2x, t1x));
  const __m128 farX = select(parallelX, _mm_set1_ps(INFINITY), select(flippedX, t1x, t2x));
  const __m128 nearZ = select(parallelZ, _mm_set1_ps(-INFINITY), select(flippedZ, t2z, t1z));
  const __m128 farZ = select(parallelZ, _mm_set1_ps(INFINITY), select(flippedZ, t1z, t2z));
  // The first axis with the largest entry wins; the exit is the nearer far side.
  const __m128 zWins = _mm_cmpgt_ps(nearZ, nearX);
  tEnter = select(zWins, nearZ, nearX);
  const __m128 tExit = select(_mm_cmplt_ps(farZ, farX), farZ, farX);
  const __m128 miss =
      _mm_or_ps(_mm_or_ps(dead, _mm_cmpgt_ps(tEnter, tExit)),
                _mm_or_ps(_mm_cmplt_ps(tEnter, _mm_setzero_ps()), _mm_cmpgt_ps(tEnter, tMax)));
  zEntered = _mm_movemask_ps(zWins);
  flippedOfEntry = _mm_movemask_ps(select(zWins, flippedZ, flippedX));
  return ~_mm_movemask_ps(miss) & 0xF;
}
#endif

// shape_math::RayBox on the stored layout, the three slabs at once. The arithmetic is the
// same operation for operation, so both give the same bits.
template <class Shape>
bool RayBoxShape(const Shape& s, const glm::vec3& o, const glm::vec3& d, float tMax, float& tOut,
                 glm::vec3& normal) {
#ifdef TOV_RAY_TREE_SSE
  return RayBoxLocal(s, BoxLocalOrigin(s, o), d, tMax, tOut, normal);
#else
  glm::mat3 axes;
  for (int i = 0; i < 3; ++i) axes[i] = glm::vec3(s.cols[0][i], s.cols[1][i], s.cols[2][i]);
  return shape_math::RayBox(o, d, glm::vec3(s.center[0], s.center[1], s.center[2]), axes,
                            glm::vec3(s.half[0], s.half[1], s.half[2]), tMax, tOut, &normal);
#endif
}

}  // namespace

void RayTree::CutForHorizontalRays(const std::vector<std::uint32_t>& prims, const glm::vec3& origin,
                                   HorizontalFan& fan) const {
  fan.entries.clear();
  fan.boxFrames.clear();
  for (std::uint32_t i : prims) {
    const TreePrim& p = prims_[i];
    HorizontalFan::Entry entry{0.0f, HorizontalFan::kEveryTurn, i, HorizontalFan::kNoFrame};
    // A box turned only about the vertical cuts the plane in its own rectangle, tighter
    // than its bounds when it stands at a slant.
    const bool upright = p.kind == PrimKind::Box && p.axes[1] == glm::vec3(0.0f, 1.0f, 0.0f) &&
                         p.axes[0].y == 0.0f && p.axes[2].y == 0.0f;
#ifdef TOV_RAY_TREE_SSE
    if (p.kind == PrimKind::Box) {
      const BoxShape& box = boxes_[filters_[i].shape];
      HorizontalFan::BoxFrame frame;
      _mm_store_ps(frame.origin, BoxLocalOrigin(box, origin));
      // Its top and bottom are parallel to every ray of the plane: from above or below
      // them, the box test meets it with none.
      if (upright && (frame.origin[1] < -box.half[1] || frame.origin[1] > box.half[1])) continue;
      entry.frame = static_cast<std::uint32_t>(fan.boxFrames.size());
      entry.upright = upright;
      fan.boxFrames.push_back(frame);
    }
#endif
    Rectangle footprint;
    if (upright) {
      const glm::vec3 r = origin - p.p0;
      // Grown as the bounds are, for the rounding of its corners.
      const float grow = 1e-4f + 1e-6f * (std::max(std::fabs(p.p0.x), std::fabs(p.p0.z)) +
                                          std::max(p.p1.x, p.p1.z));
      footprint = {{p.p0.x, p.p0.z},
                   {p.axes[0].x, p.axes[0].z},
                   {p.axes[2].x, p.axes[2].z},
                   {p.p1.x + grow, p.p1.z + grow},
                   {glm::dot(p.axes[0], r), glm::dot(p.axes[2], r)}};
    } else {
      glm::vec3 lo, hi;
      PrimBounds(p, lo, hi);
      // Padded as the tree's boxes are: nothing is left out that a node box lets a ray reach.
      lo -= Pad(lo);
      hi += Pad(hi);
      const glm::vec2 center((lo.x + hi.x) * 0.5f, (lo.z + hi.z) * 0.5f);
      footprint = {center,
                   {1.0f, 0.0f},
                   {0.0f, 1.0f},
                   {(hi.x - lo.x) * 0.5f, (hi.z - lo.z) * 0.5f},
                   glm::vec2(origin.x, origin.z) - center};
    }
    TurnRange(footprint, entry);
    fan.entries.push_back(entry);
  }
}

bool RayTree::RayEntry(const HorizontalFan& fan, const HorizontalFan::Entry& entry,
                       const glm::vec3& o, const glm::vec3& d, float tMax, float& t,
                       glm::vec3& normal) const {
#ifdef TOV_RAY_TREE_SSE
  if (entry.frame != HorizontalFan::kNoFrame)
    return RayBoxLocal(boxes_[filters_[entry.prim].shape],
                       _mm_load_ps(fan.boxFrames[entry.frame].origin), d, tMax, t, normal);
#else
  (void)fan;
#endif
  return RayPrim(entry.prim, o, d, tMax, t, normal);
}

bool RayTree::RaycastHorizontal(const HorizontalFan& fan, const glm::vec3& origin,
                                const glm::vec3& dir, float maxDistance, TreeRayResult& out) const {
  const float turn = Turn(dir.x, dir.z);
  bool found = false;
  float best = maxDistance;
  const std::size_t count = fan.entries.size();
  for (std::size_t first = 0; first < count; first += 64) {
    // Which entries of the next 64 hold the turn, without a branch to guess wrong for each.
    const std::size_t chunk = std::min<std::size_t>(64, count - first);
    std::uint64_t holding = 0;
    std::size_t k = 0;
#ifdef TOV_RAY_TREE_SSE
    // Four entries at a time, each the same subtraction, addition and comparison. An
    // entry's low and span lie side by side: two of them in one register half each.
    static_assert(offsetof(HorizontalFan::Entry, span) ==
                  offsetof(HorizontalFan::Entry, low) + sizeof(float));
    const __m128 turns = _mm_set1_ps(turn);
    const __m128 zero = _mm_setzero_ps();
    const __m128 wrap = _mm_set1_ps(4.0f);
    const auto pair = [&](std::size_t e, __m128 into, bool high) {
      const auto* at = reinterpret_cast<const __m64*>(&fan.entries[e].low);
      return high ? _mm_loadh_pi(into, at) : _mm_loadl_pi(into, at);
    };
    for (; k + 4 <= chunk; k += 4) {
      const std::size_t e = first + k;
      const __m128 a = pair(e + 1, pair(e, zero, false), true);      // low0 span0 low1 span1
      const __m128 b = pair(e + 3, pair(e + 2, zero, false), true);  // low2 span2 low3 span3
      const __m128 lows = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
      const __m128 spans = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
      __m128 r = _mm_sub_ps(turns, lows);
      r = _mm_add_ps(r, _mm_and_ps(_mm_cmplt_ps(r, zero), wrap));
      holding |= static_cast<std::uint64_t>(_mm_movemask_ps(_mm_cmple_ps(r, spans))) << k;
    }
#endif
    for (; k < chunk; ++k) {
      const HorizontalFan::Entry& entry = fan.entries[first + k];
      float r = turn - entry.low;
      r += r < 0.0f ? 4.0f : 0.0f;
      holding |= std::uint64_t{r <= entry.span} << k;
    }
    for (; holding != 0; holding &= holding - 1) {
      const HorizontalFan::Entry& entry = fan.entries[first + std::countr_zero(holding)];
      float t = 0.0f;
      glm::vec3 normal(0.0f);
      if (RayEntry(fan, entry, origin, dir, best, t, normal) &&
          (!found || Closer(t, entry.prim, best, out.prim))) {
        best = t;
        found = true;
        out.distance = t;
        out.prim = entry.prim;
        out.normal = normal;
      }
    }
  }
  return found;
}

void RayTree::RaycastHorizontalFan(const HorizontalFan& fan, const glm::vec3& origin,
                                   const HorizontalRays& rays, float maxDistance,
                                   TreeRayResult* out) const {
  const std::size_t n = rays.count;
  for (std::size_t i = 0; i < n; ++i)
    out[i] = TreeRayResult{maxDistance, TreeRayResult::kNoPrim, glm::vec3(0.0f)};
  // Tests `entry` against the rays whose turns lie in [low, high]. The turns run one way, so
  // the rays before the range are a run from the first: counted among a cone's few rays,
  // found by halving among more.
  constexpr std::size_t kCountedRays = 64;
  auto cover = [&](const HorizontalFan::Entry& entry, float low, float high) {
    const float* turns = rays.turns;
    std::size_t begin = 0, end = 0;
    if (n <= kCountedRays) {
      if (rays.rising)
        CountRange<true>(turns, n, low, high, begin, end);
      else
        CountRange<false>(turns, n, low, high, begin, end);
    } else {
      begin = rays.rising ? LeadingRun(turns, n, [low](float t) { return t < low; })
                          : LeadingRun(turns, n, [high](float t) { return t > high; });
      end = rays.rising ? LeadingRun(turns, n, [high](float t) { return t <= high; })
                        : LeadingRun(turns, n, [low](float t) { return t >= low; });
    }
    std::size_t i = begin;
#ifdef TOV_RAY_TREE_SSE
    if (entry.upright) {
      const BoxShape& box = boxes_[filters_[entry.prim].shape];
      const float* lo = fan.boxFrames[entry.frame].origin;
      for (; i + 4 <= end; i += 4) {
        const glm::vec3* d = rays.dirs + i;
        TreeRayResult* best = out + i;
        __m128 tEnter;
        int zEntered = 0, flipped = 0;
        int hits = UprightBoxFour(
            box, lo, _mm_set_ps(d[3].x, d[2].x, d[1].x, d[0].x),
            _mm_set_ps(d[3].z, d[2].z, d[1].z, d[0].z),
            _mm_set_ps(best[3].distance, best[2].distance, best[1].distance, best[0].distance),
            tEnter, zEntered, flipped);
        if (hits == 0) continue;
        alignas(16) float t[4];
        _mm_store_ps(t, tEnter);
        for (; hits != 0; hits &= hits - 1) {
          const int k = std::countr_zero(static_cast<unsigned>(hits));
          if (best[k].prim != TreeRayResult::kNoPrim &&
              !Closer(t[k], entry.prim, best[k].distance, best[k].prim))
            continue;
          const int axis = (zEntered >> k) & 1 ? 2 : 0;
          const float sign = (flipped >> k) & 1 ? 1.0f : -1.0f;
          best[k] = TreeRayResult{
              t[k], entry.prim,
              glm::vec3(box.cols[0][axis], box.cols[1][axis], box.cols[2][axis]) * sign};
        }
      }
    }
#endif
    for (; i < end; ++i) {
      TreeRayResult& best = out[i];
      float t = 0.0f;
      glm::vec3 normal(0.0f);
      if (RayEntry(fan, entry, origin, rays.dirs[i], best.distance, t, normal) &&
          (best.prim == TreeRayResult::kNoPrim || Closer(t, entry.prim, best.distance, best.prim)))
        best = TreeRayResult{t, entry.prim, normal};
    }
  };
  for (const HorizontalFan::Entry& entry : fan.entries) {
    if (entry.span >= HorizontalFan::kEveryTurn) {
      cover(entry, -HorizontalFan::kEveryTurn, HorizontalFan::kEveryTurn);
      continue;
    }
    // Brought into (-2, 2] from the fan's base, a range (under 2 wide) neither reaches from
    // below 0 into the fan nor wraps round past 4 to its first turns.
    const float low = Wrapped(entry.low - rays.base);
    cover(entry, low, low + entry.span);
  }
}

bool RayTree::MakeHorizontalRays(std::span<const glm::vec3> directions, glm::vec3* units,
                                 float* turns, HorizontalRays& rays) {
  const std::size_t n = directions.size();
  if (n == 0) return false;
  // The length is glm::length's, the root of the dot product summed in its order, and each
  // component is divided by it: the unit direction has the bits of PhysicsWorld::Raycast's.
  std::size_t i = 0;
#if defined(TOV_RAY_TREE_SSE) && defined(TOV_VEC3_LANES)
  // Four at a time: the same operations, so the same bits.
  const __m128 signBit = _mm_set1_ps(-0.0f);
  const __m128 zero = _mm_setzero_ps();
  const __m128 infinity = _mm_set1_ps(INFINITY);
  for (; i + 4 <= n; i += 4) {
    const auto [x, y, z] = LoadVec3Lanes(directions.data() + i);
    const __m128 len =
        _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
    // Finite components (each below infinity in size; NaN fails), a finite non-zero length
    // and y == 0.
    const __m128 finite =
        _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(signBit, x), infinity),
                              _mm_cmplt_ps(_mm_andnot_ps(signBit, z), infinity)),
                   _mm_and_ps(_mm_cmpgt_ps(len, zero), _mm_cmplt_ps(len, infinity)));
    if (_mm_movemask_ps(_mm_and_ps(finite, _mm_cmpeq_ps(y, zero))) != 0xF) return false;
    const __m128 ux = _mm_div_ps(x, len);
    const __m128 uz = _mm_div_ps(z, len);
    const __m128 sum = _mm_add_ps(_mm_andnot_ps(signBit, ux), _mm_andnot_ps(signBit, uz));
    const __m128 p = _mm_div_ps(ux, sum);
    const __m128 up = _mm_cmpge_ps(uz, zero);
    const __m128 turn = _mm_or_ps(_mm_and_ps(up, _mm_sub_ps(_mm_set1_ps(1.0f), p)),
                                  _mm_andnot_ps(up, _mm_add_ps(_mm_set1_ps(3.0f), p)));
    _mm_storeu_ps(turns + i, _mm_and_ps(_mm_cmpgt_ps(sum, zero), turn));
    StoreVec3Lanes(units + i, ux, y, uz);
  }
#endif
  for (; i < n; ++i) {
    const glm::vec3& d = directions[i];
    const float len = glm::length(d);
    if (!(std::isfinite(d.x) && std::isfinite(d.z) && d.y == 0.0f && len > 0.0f &&
          std::isfinite(len)))
      return false;
    units[i] = d / len;
    turns[i] = Turn(units[i].x, units[i].z);
  }
  const bool rising = Wrapped(turns[n - 1] - turns[0]) >= 0.0f;
  const float base = rising ? turns[0] : turns[n - 1];
  // Each turn from the base, in [0, kMaxSpan]; then each no lower (rising) or no higher than
  // the one before. Neither pass depends on the one before it, so both go four at a time.
  bool unusable = false;
  i = 0;
#if defined(TOV_RAY_TREE_SSE) && defined(TOV_VEC3_LANES)
  {
    const __m128 from = _mm_set1_ps(base), two = _mm_set1_ps(2.0f), four = _mm_set1_ps(4.0f);
    const __m128 minusTwo = _mm_set1_ps(-2.0f), span = _mm_set1_ps(HorizontalRays::kMaxSpan);
    const auto select = [](__m128 m, __m128 a, __m128 b) {
      return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b));
    };
    __m128 bad = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4) {
      // Wrapped's two steps, the second on what the first gave.
      __m128 d = _mm_sub_ps(_mm_loadu_ps(turns + i), from);
      d = select(_mm_cmpgt_ps(d, two), _mm_sub_ps(d, four), d);
      d = select(_mm_cmple_ps(d, minusTwo), _mm_add_ps(d, four), d);
      bad = _mm_or_ps(bad, _mm_or_ps(_mm_cmpnge_ps(d, _mm_setzero_ps()), _mm_cmpnle_ps(d, span)));
      _mm_storeu_ps(turns + i, d);
    }
    unusable = _mm_movemask_ps(bad) != 0;
  }
#endif
  for (; i < n; ++i) {
    turns[i] = Wrapped(turns[i] - base);
    unusable |= !(turns[i] >= 0.0f && turns[i] <= HorizontalRays::kMaxSpan);
  }
  // Against where it starts (0 rising, kMaxSpan falling), a first turn in range holds.
  i = 1;
#if defined(TOV_RAY_TREE_SSE) && defined(TOV_VEC3_LANES)
  {
    __m128 bad = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4) {
      const __m128 turn = _mm_loadu_ps(turns + i), before = _mm_loadu_ps(turns + i - 1);
      bad = _mm_or_ps(bad, rising ? _mm_cmplt_ps(turn, before) : _mm_cmpgt_ps(turn, before));
    }
    unusable |= _mm_movemask_ps(bad) != 0;
  }
#endif
  for (; i < n; ++i) unusable |= rising ? turns[i] < turns[i - 1] : turns[i] > turns[i - 1];
  if (unusable) return false;
  rays = HorizontalRays{units, turns, n, base, rising};
  return true;
}

bool RayTree::RayPrim(std::uint32_t prim, const glm::vec3& o, const glm::vec3& d, float tMax,
                      float& t, glm::vec3& normal) const {
  const PrimFilter& f = filters_[prim];
  switch (f.kind) {
    case PrimKind::Box: return RayBoxShape(boxes_[f.shape], o, d, tMax, t, normal);
    case PrimKind::Sphere: {
      const SphereShape& s = spheres_[f.shape];
      return shape_math::RaySphere(o, d, s.center, s.radius, tMax, t, &normal);
    }
    case PrimKind::Capsule: {
      const CapsuleShape& s = capsules_[f.shape];
      return shape_math::RayCapsule(o, d, s.a, s.b, s.radius, tMax, t, &normal);
    }
    case PrimKind::Triangle: {
      const TriangleShape& s = triangles_[f.shape];
      return shape_math::RayTriangle(o, d, s.v0, s.v1, s.v2, tMax, t, &normal);
    }
  }
  return false;
}

bool RayTree::Raycast(const glm::vec3& origin, const glm::vec3& dir, float maxDistance,
                      LayerBits mask, bool ignoreTriggers, std::uint32_t ignoreBody,
                      TreeRayResult& out) const {
  if (wide_.empty()) return false;
  // Slab test set-up: the inverse direction (a zero component made tiny, so no 0 * inf),
  // and per axis which plane row of a node is met first.
  float inv[3];
  int nearRow[3], farRow[3];
  for (int a = 0; a < 3; ++a) {
    float d = dir[a];
    if (std::fabs(d) < 1e-20f) d = std::signbit(d) ? -1e-20f : 1e-20f;
    inv[a] = 1.0f / d;
    nearRow[a] = inv[a] < 0.0f ? 3 + a : a;
    farRow[a] = inv[a] < 0.0f ? a : 3 + a;
  }

  float best = maxDistance;
  bool found = false;
  // Entries keep their entry distance: one is skipped when a closer hit was found after it
  // was pushed. A node visit goes on with its nearest hit child and pushes the others
  // (at most three); four slots are written each time.
  struct Entry {
    std::uint32_t ref;  // wide node, or prim | kPrimChild
    float enter;
  };
  Entry stack[(kWidth - 1) * kMaxDepth + kWidth];
  int top = 0;
  std::uint32_t ref = 0;

#ifdef TOV_RAY_TREE_SSE
  const __m128 ox = _mm_set1_ps(origin.x), oy = _mm_set1_ps(origin.y), oz = _mm_set1_ps(origin.z);
  const __m128 ix = _mm_set1_ps(inv[0]), iy = _mm_set1_ps(inv[1]), iz = _mm_set1_ps(inv[2]);
  const __m128 zero = _mm_setzero_ps();
#endif

  for (;;) {
    if (ref & kPrimChild) {
      const std::uint32_t i = ref & ~kPrimChild;
      float t = 0.0f;
      glm::vec3 normal;
      if (Accept(filters_[i], mask, ignoreTriggers, ignoreBody) &&
          RayPrim(i, origin, dir, best, t, normal) && (!found || Closer(t, i, best, out.prim))) {
        best = t;
        found = true;
        out.prim = i;
        out.normal = normal;
      }
    } else {
      const WideNode& w = wide_[ref];
      alignas(16) float tn[kWidth];
      int hitMask = 0;
      int layerMask = 0;  // the children with a prim on the mask
      for (int k = 0; k < kWidth; ++k) layerMask |= ((w.layers[k] & mask) != 0) << k;
#ifdef TOV_RAY_TREE_SSE
      const __m128 limit = _mm_set1_ps(best);
      for (int g = 0; g < kWidth; g += 4) {
        const __m128 nx = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(w.bounds[nearRow[0]] + g), ox), ix);
        const __m128 ny = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(w.bounds[nearRow[1]] + g), oy), iy);
        const __m128 nz = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(w.bounds[nearRow[2]] + g), oz), iz);
        const __m128 fx = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(w.bounds[farRow[0]] + g), ox), ix);
        const __m128 fy = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(w.bounds[farRow[1]] + g), oy), iy);
        const __m128 fz = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(w.bounds[farRow[2]] + g), oz), iz);
        const __m128 enter = _mm_max_ps(_mm_max_ps(nx, ny), _mm_max_ps(nz, zero));
        const __m128 exit = _mm_min_ps(_mm_min_ps(fx, fy), _mm_min_ps(fz, limit));
        hitMask |= _mm_movemask_ps(_mm_cmple_ps(enter, exit)) << g;
        _mm_store_ps(tn + g, enter);
      }
#else
      for (int k = 0; k < kWidth; ++k) {
        float enter = 0.0f, exit = best;
        for (int a = 0; a < 3; ++a) {
          const float o = origin[a];
          enter = std::max(enter, (w.bounds[nearRow[a]][k] - o) * inv[a]);
          exit = std::min(exit, (w.bounds[farRow[a]][k] - o) * inv[a]);
        }
        tn[k] = enter;
        if (enter <= exit) hitMask |= 1 << k;
      }
#endif
      hitMask &= layerMask;
      if (hitMask != 0) {
        // Go on with the nearest hit child and push the others far to near. One and two
        // hits are most nodes: they take the short paths, with no sorting.
        unsigned bits = static_cast<unsigned>(hitMask);
        const int k0 = std::countr_zero(bits);
        bits &= bits - 1;
        if (bits == 0) {
          ref = w.child[k0];
          continue;
        }
        const int k1 = std::countr_zero(bits);
        bits &= bits - 1;
        if (bits == 0) {
          const bool firstNearer = tn[k0] <= tn[k1];
          const int nearK = firstNearer ? k0 : k1, farK = firstNearer ? k1 : k0;
          stack[top++] = Entry{w.child[farK], tn[farK]};
          ref = w.child[nearK];
          continue;
        }
        // More: insertion sort of the new entries, nearest on top.
        const int base = top;
        unsigned all = static_cast<unsigned>(hitMask);
        while (all != 0) {
          const int k = std::countr_zero(all);
          all &= all - 1;
          int j = top++;
          while (j > base && stack[j - 1].enter < tn[k]) {
            stack[j] = stack[j - 1];
            --j;
          }
          stack[j] = Entry{w.child[k], tn[k]};
        }
        ref = stack[--top].ref;
        assert(top <= (kWidth - 1) * kMaxDepth + kWidth);
        continue;
      }
    }
    // Next: the nearest pending entry still in front of the best hit.
    do {
      if (top == 0) {
        if (found) out.distance = best;
        return found;
      }
      --top;
    } while (stack[top].enter > best);
    ref = stack[top].ref;
  }
}

bool RayTree::PrimOverlapsSphere(const TreePrim& p, const glm::vec3& c, float r) {
  switch (p.kind) {
    case PrimKind::Box: return shape_math::SphereBox(c, r, p.p0, p.axes, p.p1);
    case PrimKind::Sphere: return shape_math::SphereSphere(c, r, p.p0, p.radius);
    case PrimKind::Capsule: return shape_math::SphereCapsule(c, r, p.p0, p.p1, p.radius);
    case PrimKind::Triangle: return shape_math::SphereTriangle(c, r, p.p0, p.p1, p.p2);
  }
  return false;
}

}  // namespace tov
