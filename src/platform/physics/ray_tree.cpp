#include "platform/physics/ray_tree.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

#include "platform/physics/shape_math.h"

namespace tov {

namespace {

constexpr int kBins = 12;
constexpr float kTraversalCost = 1.0f;
constexpr float kPrimCost = 1.5f;

float HalfArea(const glm::vec3& min, const glm::vec3& max) {
  const glm::vec3 e = glm::max(max - min, glm::vec3(0.0f));
  return e.x * e.y + e.y * e.z + e.z * e.x;
}

// Node bounds grow by a hair so that the float slab test never rejects a box that the
// exact primitive test would graze.
glm::vec3 Pad(const glm::vec3& v) { return glm::abs(v) * 1e-6f + glm::vec3(1e-4f); }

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
  nodes_.clear();
  wide_.clear();
  prims_.clear();
  depth_ = 0;
}

void RayTree::Build(std::vector<TreePrim> prims) {
  nodes_.clear();
  wide_.clear();
  depth_ = 0;
  if (prims.empty()) {
    prims_.clear();
    return;
  }
  std::vector<BuildItem> items(prims.size());
  for (std::uint32_t i = 0; i < prims.size(); ++i) {
    glm::vec3 lo, hi;
    PrimBounds(prims[i], lo, hi);
    lo -= Pad(lo);
    hi += Pad(hi);
    items[i] = BuildItem{lo, hi, (lo + hi) * 0.5f, i};
  }
  nodes_.reserve(2 * prims.size());
  nodes_.push_back(Node{});
  Subdivide(0, items, 0, static_cast<std::uint32_t>(items.size()), 1);
  // Leaves address contiguous prim ranges: store prims in item order.
  prims_.clear();
  prims_.reserve(prims.size());
  for (const BuildItem& item : items) prims_.push_back(prims[item.prim]);
  Collapse();
}

void RayTree::Collapse() {
  wide_.reserve(nodes_.size() / 2 + 1);
  CollapseNode(0);
}

std::uint32_t RayTree::CollapseNode(std::uint32_t binary) {
  // A wide node takes up to four descendants of a binary node: open the inner child with
  // the largest surface until four are gathered or only leaves remain.
  auto area = [this](std::uint32_t i) {
    const float(&b)[2][3] = nodes_[i].bounds;
    return HalfArea(glm::vec3(b[0][0], b[0][1], b[0][2]), glm::vec3(b[1][0], b[1][1], b[1][2]));
  };
  std::uint32_t kids[4];
  int n = 0;
  if (nodes_[binary].count > 0) {
    kids[n++] = binary;  // a leaf root becomes the single child
  } else {
    kids[n++] = nodes_[binary].first;
    kids[n++] = nodes_[binary].first + 1;
  }
  while (n < 4) {
    int open = -1;
    float widest = -1.0f;
    for (int k = 0; k < n; ++k) {
      if (nodes_[kids[k]].count == 0 && area(kids[k]) > widest) {
        widest = area(kids[k]);
        open = k;
      }
    }
    if (open < 0) break;
    const std::uint32_t left = nodes_[kids[open]].first;
    kids[open] = left;
    kids[n++] = left + 1;
  }
  const auto index = static_cast<std::uint32_t>(wide_.size());
  wide_.push_back(WideNode{});
  WideNode w{};
  for (int k = 0; k < 4; ++k) {
    for (int a = 0; a < 3; ++a) {
      w.bounds[0][a][k] = k < n ? nodes_[kids[k]].bounds[0][a] : INFINITY;
      w.bounds[1][a][k] = k < n ? nodes_[kids[k]].bounds[1][a] : -INFINITY;
    }
    w.child[k] = 0;
    w.count[k] = 0;
    if (k >= n) continue;
    const Node& kid = nodes_[kids[k]];
    if (kid.count > 0) {
      w.child[k] = kid.first;
      w.count[k] = kid.count;
    } else {
      w.child[k] = CollapseNode(kids[k]);  // may grow wide_: write w back afterwards
    }
  }
  wide_[index] = w;
  return index;
}

void RayTree::Subdivide(std::uint32_t nodeIndex, std::vector<BuildItem>& items,
                        std::uint32_t begin, std::uint32_t end, int depth) {
  depth_ = std::max(depth_, depth);
  glm::vec3 lo(INFINITY), hi(-INFINITY), clo(INFINITY), chi(-INFINITY);
  for (std::uint32_t i = begin; i < end; ++i) {
    lo = glm::min(lo, items[i].min);
    hi = glm::max(hi, items[i].max);
    clo = glm::min(clo, items[i].centroid);
    chi = glm::max(chi, items[i].centroid);
  }
  for (int i = 0; i < 3; ++i) {
    nodes_[nodeIndex].bounds[0][i] = lo[i];
    nodes_[nodeIndex].bounds[1][i] = hi[i];
  }
  const std::uint32_t count = end - begin;
  auto makeLeaf = [&] {
    nodes_[nodeIndex].first = begin;
    nodes_[nodeIndex].count = count;
  };
  if (count <= static_cast<std::uint32_t>(kLeafSize) || depth >= kMaxDepth) {
    makeLeaf();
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
  for (int axis = 0; axis < 3; ++axis) {
    if (extent[axis] <= 1e-9f) continue;
    std::array<Bin, kBins> bins{};
    const float scale = kBins / extent[axis];
    for (std::uint32_t i = begin; i < end; ++i) {
      const int b = std::min(kBins - 1, static_cast<int>((items[i].centroid[axis] - clo[axis]) * scale));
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
    const float parentArea = std::max(HalfArea(lo, hi), 1e-12f);
    const float splitCost = kTraversalCost + kPrimCost * bestCost / parentArea;
    if (splitCost >= kPrimCost * count && count <= 2u * kLeafSize) {
      makeLeaf();
      return;
    }
    const float scale = kBins / extent[bestAxis];
    auto it = std::partition(items.begin() + begin, items.begin() + end, [&](const BuildItem& item) {
      const int b = std::min(kBins - 1, static_cast<int>((item.centroid[bestAxis] - clo[bestAxis]) * scale));
      return b <= bestSplit;
    });
    mid = static_cast<std::uint32_t>(it - items.begin());
  }
  if (mid == begin || mid == end) {
    // Coincident centroids: split the range in half so the depth stays logarithmic.
    int axis = 0;
    if (extent.y > extent[axis]) axis = 1;
    if (extent.z > extent[axis]) axis = 2;
    mid = begin + count / 2;
    std::nth_element(items.begin() + begin, items.begin() + mid, items.begin() + end,
                     [axis](const BuildItem& a, const BuildItem& b) {
                       return a.centroid[axis] < b.centroid[axis];
                     });
  }

  const auto left = static_cast<std::uint32_t>(nodes_.size());
  nodes_.push_back(Node{});
  nodes_.push_back(Node{});
  nodes_[nodeIndex].first = left;
  nodes_[nodeIndex].count = 0;
  Subdivide(left, items, begin, mid, depth + 1);
  Subdivide(left + 1, items, mid, end, depth + 1);
}

namespace {

// Slab test with the near and far planes picked by the sign of the direction, so each
// axis costs two multiply-subtracts and no min/max.
struct RayBoxTester {
  float inv[3];
  float originInv[3];
  int nearSide[3];  // 0: the near plane is min, 1: it is max

  RayBoxTester(const glm::vec3& origin, const glm::vec3& invDir) {
    for (int i = 0; i < 3; ++i) {
      inv[i] = invDir[i];
      originInv[i] = origin[i] * invDir[i];
      nearSide[i] = invDir[i] < 0.0f ? 1 : 0;
    }
  }

  // Entry distance into the box if it is below `limit`, else a negative number.
  inline float Enter(const float (&bounds)[2][3], float limit) const {
    float enter = 0.0f, exit = limit;
    for (int i = 0; i < 3; ++i) {
      const float tn = bounds[nearSide[i]][i] * inv[i] - originInv[i];
      const float tf = bounds[1 - nearSide[i]][i] * inv[i] - originInv[i];
      enter = tn > enter ? tn : enter;
      exit = tf < exit ? tf : exit;
    }
    return enter <= exit ? enter : -1.0f;
  }
};

inline bool RayPrim(const TreePrim& p, const glm::vec3& o, const glm::vec3& d, float tMax, float& t,
             glm::vec3* normal) {
  switch (p.kind) {
    case PrimKind::Box:
      return shape_math::RayBox(o, d, p.p0, p.axes, p.p1, tMax, t, normal);
    case PrimKind::Sphere:
      return shape_math::RaySphere(o, d, p.p0, p.radius, tMax, t, normal);
    case PrimKind::Capsule:
      return shape_math::RayCapsule(o, d, p.p0, p.p1, p.radius, tMax, t, normal);
    case PrimKind::Triangle:
      return shape_math::RayTriangle(o, d, p.p0, p.p1, p.p2, tMax, t, normal);
  }
  return false;
}

}  // namespace

bool RayTree::Raycast(const glm::vec3& origin, const glm::vec3& dir, float maxDistance,
                      LayerBits mask, bool ignoreTriggers, std::uint32_t ignoreBody,
                      TreeRayResult& out) const {
  if (wide_.empty()) return false;
  glm::vec3 safe = dir;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(safe[i]) < 1e-20f) safe[i] = std::signbit(safe[i]) ? -1e-20f : 1e-20f;
  const RayBoxTester box(origin, 1.0f / safe);

  float best = maxDistance;
  bool found = false;
  // Each entry keeps its entry distance: a subtree is skipped when a closer hit was
  // found after it was pushed. A node pushes at most four entries and pops one.
  struct Entry {
    std::uint32_t ref;    // wide node, or first prim of a leaf
    std::uint32_t count;  // 0 for a wide node
    float enter;
  };
  Entry stack[3 * kMaxDepth + 4];
  int top = 0;
  stack[top++] = Entry{0, 0, 0.0f};
  while (top > 0) {
    const Entry e = stack[--top];
    if (e.enter > best) continue;
    if (e.count > 0) {
      for (std::uint32_t i = e.ref; i < e.ref + e.count; ++i) {
        const TreePrim& p = prims_[i];
        if (!Accept(p, mask, ignoreTriggers, ignoreBody)) continue;
        float t = 0.0f;
        if (RayPrim(p, origin, dir, best, t, nullptr) && (!found || t < best)) {
          best = t;
          found = true;
          out.prim = i;
        }
      }
      continue;
    }
    const WideNode& w = wide_[e.ref];
    float tn[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float tf[4] = {best, best, best, best};
    for (int a = 0; a < 3; ++a) {
      const float* nearPlane = w.bounds[box.nearSide[a]][a];
      const float* farPlane = w.bounds[1 - box.nearSide[a]][a];
      for (int k = 0; k < 4; ++k) {
        const float t0 = nearPlane[k] * box.inv[a] - box.originInv[a];
        const float t1 = farPlane[k] * box.inv[a] - box.originInv[a];
        tn[k] = t0 > tn[k] ? t0 : tn[k];
        tf[k] = t1 < tf[k] ? t1 : tf[k];
      }
    }
    // Hit children sorted far to near, so the nearest is popped first.
    int order[4];
    int hits = 0;
    for (int k = 0; k < 4; ++k) {
      if (tn[k] > tf[k]) continue;
      int j = hits++;
      while (j > 0 && tn[order[j - 1]] < tn[k]) {
        order[j] = order[j - 1];
        --j;
      }
      order[j] = k;
    }
    assert(top + hits <= 3 * kMaxDepth + 4);
    for (int j = 0; j < hits; ++j) {
      const int k = order[j];
      stack[top++] = Entry{w.child[k], w.count[k], tn[k]};
    }
  }
  if (found) out.distance = best;
  return found;
}

glm::vec3 RayTree::HitNormal(const glm::vec3& origin, const glm::vec3& dir,
                             const TreeRayResult& hit) const {
  glm::vec3 n(0.0f);
  float t = 0.0f;
  // Re-run the one winning test with a little slack for the normal alone.
  if (!RayPrim(prims_[hit.prim], origin, dir, hit.distance * (1.0f + 1e-5f) + 1e-6f, t, &n))
    n = -dir;
  return n;
}

bool RayTree::PrimOverlapsSphere(const TreePrim& p, const glm::vec3& c, float r) {
  switch (p.kind) {
    case PrimKind::Box:
      return shape_math::SphereBox(c, r, p.p0, p.axes, p.p1);
    case PrimKind::Sphere:
      return shape_math::SphereSphere(c, r, p.p0, p.radius);
    case PrimKind::Capsule:
      return shape_math::SphereCapsule(c, r, p.p0, p.p1, p.radius);
    case PrimKind::Triangle:
      return shape_math::SphereTriangle(c, r, p.p0, p.p1, p.p2);
  }
  return false;
}

}  // namespace tov
