#pragma once
// A bounding volume hierarchy over collider primitives in world space, for exact ray casts
// and sphere overlaps. A binned surface-area-heuristic build makes a binary tree down to
// single prims, which is then collapsed into eight-wide nodes: one visit tests eight child
// boxes, four at a time with SIMD where available, and a child is either another node or
// one prim, so a prim's own box is tested before its exact shape test. Wide nodes keep the
// tree shallow, and a ray's cost is mostly the chain of node visits from the root down.
// The ray path reads only the wide nodes, a small filter record per prim and the shape
// arrays (one per kind); it allocates nothing and makes no indirect calls.
#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "platform/physics/physics_types.h"

namespace tov {

enum class PrimKind : std::uint8_t { Box, Sphere, Capsule, Triangle };

struct TreePrim {
  // Box: p0 centre, p1 half extents, axes its rotation. Sphere: p0 centre.
  // Capsule: p0..p1 the segment. Triangle: p0 p1 p2.
  glm::vec3 p0{0.0f};
  float radius = 0.0f;
  glm::vec3 p1{0.0f};
  std::uint32_t body = 0;  // BodyId value
  glm::vec3 p2{0.0f};
  LayerBits layerBit = 1;
  glm::mat3 axes{1.0f};
  PrimKind kind = PrimKind::Box;
  bool trigger = false;
  bool enabled = true;
};

struct TreeRayResult {
  static constexpr std::uint32_t kNoPrim = 0xFFFFFFFFu;
  float distance = 0.0f;
  std::uint32_t prim = 0;  // index into Prims()
  glm::vec3 normal{0.0f};  // unit, facing the ray origin
};

class RayTree {
 public:
  // Deepest binary tree the build makes (surface-area splits down to depth 32, median
  // splits below): the traversal stack is sized from it.
  static constexpr int kMaxDepth = 66;

  // Reuses its buffers: a tree rebuilt every frame (the moving bodies') allocates nothing
  // once it has seen its largest size.
  void Build(const std::vector<TreePrim>& prims);
  void Clear();

  // Closest hit within [0, maxDistance], with its exact normal, among enabled prims on `mask`,
  // skipping triggers when asked and the body `ignoreBody` (0 = none). `dir` must be unit length.
  bool Raycast(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, LayerBits mask,
               bool ignoreTriggers, std::uint32_t ignoreBody, TreeRayResult& out) const;

  // Calls visit(prim) for every enabled prim on `mask` that overlaps the sphere.
  template <class Visit>
  void OverlapSphere(const glm::vec3& center, float radius, LayerBits mask, bool ignoreTriggers,
                     Visit&& visit) const;

  // Appends the indices (into Prims()) of the prims OverlapSphere would visit whose bounds,
  // padded as the tree's boxes are, hold the height center.y: all that rays in the horizontal
  // plane of the centre can meet, so another floor's walls are left in the tree.
  void GatherSlab(const glm::vec3& center, float radius, LayerBits mask, bool ignoreTriggers,
                  std::vector<std::uint32_t>& out) const {
    const glm::vec3 r(radius, 0.0f, radius);
    OverlapSphereIn(
        center, radius, center - r, center + r, mask, ignoreTriggers,
        [&](const TreePrim& p) { out.push_back(static_cast<std::uint32_t>(&p - prims_.data())); });
  }

  // Lists the prims GatherSlab found at `origin` in `fan` for horizontal rays from it, each
  // with the range of turns in which such a ray could meet it. The buffers
  // of `fan` are reused.
  void CutForHorizontalRays(const std::vector<std::uint32_t>& prims, const glm::vec3& origin,
                            HorizontalFan& fan) const;
  // Closest hit within [0, maxDistance] among the prims of `fan`, with the exact tests of
  // Raycast, for a unit ray from its `origin` with dir.y == 0: only the prims whose range
  // holds the ray's turn are tested.
  bool RaycastHorizontal(const HorizontalFan& fan, const glm::vec3& origin, const glm::vec3& dir,
                         float maxDistance, TreeRayResult& out) const;
  // RaycastHorizontal for every ray of `rays` into out[i] (prim kNoPrim for a miss): each
  // prim is tested only against the rays of its range, found by counting the turns below it.
  void RaycastHorizontalFan(const HorizontalFan& fan, const glm::vec3& origin,
                            const HorizontalRays& rays, float maxDistance,
                            TreeRayResult* out) const;
  // Describes `directions` as a fan: each normalised into `units` as PhysicsWorld::Raycast
  // normalises it, its turn written to `turns` (both sized alike). False when one is not a
  // usable direction with y == 0, or they do not run one way within HorizontalRays::kMaxSpan.
  static bool MakeHorizontalRays(std::span<const glm::vec3> directions, glm::vec3* units,
                                 float* turns, HorizontalRays& rays);

  // New flags for every prim of `body`; bounds do not change, so no rebuild is needed.
  void SetBodyFlags(std::uint32_t body, LayerBits layerBit, bool trigger, bool enabled);

  // The exact overlap test behind OverlapSphere, for prims outside any tree.
  static bool PrimOverlapsSphere(const TreePrim& p, const glm::vec3& c, float r);

  const std::vector<TreePrim>& Prims() const { return prims_; }
  // Prims()[prim].body, from the record a ray test has just read.
  std::uint32_t BodyOf(std::uint32_t prim) const { return filters_[prim].body; }
  bool Empty() const { return wide_.empty(); }
  int Depth() const { return depth_; }

 private:
  static constexpr std::uint32_t kPrimChild = 0x80000000u;  // child is prim (index | bit)
  static constexpr std::uint32_t kNoChild = 0xFFFFFFFFu;    // unused slot, empty bounds

  // Bounds stored by plane then child, so the four children of a plane are one vector.
  static constexpr int kWidth = 8;  // children per node, a multiple of 4
  struct alignas(64) WideNode {
    float bounds[6][kWidth];  // min x, y, z, max x, y, z
    std::uint32_t child[kWidth];
    LayerBits layers[kWidth];  // the layers of the enabled prims under each child
  };
  // Everything the leaf looks at before its exact test.
  struct PrimFilter {
    LayerBits layerBit = 0;
    std::uint32_t body = 0;
    std::uint32_t shape = 0;  // index into the array of its kind
    PrimKind kind = PrimKind::Box;
    bool trigger = false;
    bool enabled = false;
  };
  // A box as the rows of its world-to-local rotation (lane i of cols[j] is axes[i][j]),
  // so the three local coordinates come out of one vector multiply-add each.
  struct alignas(16) BoxShape {
    float cols[3][4];
    float center[4];
    float half[4];  // lane 3 is 0, which makes that lane's slab never count
  };
  struct SphereShape {
    glm::vec3 center;
    float radius;
  };
  struct CapsuleShape {
    glm::vec3 a, b;
    float radius;
  };
  struct TriangleShape {
    glm::vec3 v0, v1, v2;
  };
  struct Node {
    glm::vec3 min{0.0f}, max{0.0f};
    std::uint32_t first = 0;  // leaf: first prim; inner: left child (right = left + 1)
    std::uint32_t count = 0;  // leaf: prim count; inner: 0
  };
  struct BuildItem {
    glm::vec3 min, max, centroid;
    std::uint32_t prim;
  };

  void Subdivide(std::vector<Node>& nodes, std::uint32_t nodeIndex, std::vector<BuildItem>& items,
                 std::uint32_t begin, std::uint32_t end, int depth);
  std::uint32_t Collapse(const std::vector<Node>& nodes, std::uint32_t binary);
  void FillShapes();
  void FillLayers();  // WideNode::layers, from the prims' flags
  // OverlapSphere with the node boxes tested against [lo, hi], which must lie within the
  // sphere's bounds.
  template <class Visit>
  void OverlapSphereIn(const glm::vec3& center, float radius, const glm::vec3& lo,
                       const glm::vec3& hi, LayerBits mask, bool ignoreTriggers,
                       Visit&& visit) const;
  static bool Accept(const PrimFilter& f, LayerBits mask, bool ignoreTriggers,
                     std::uint32_t ignoreBody) {
    return f.enabled && (f.layerBit & mask) != 0 && !(ignoreTriggers && f.trigger) &&
           (ignoreBody == 0 || f.body != ignoreBody);
  }
  // Whether a hit on `prim` at t beats the best so far: nearer, or as near and on the body
  // of the lower id, so that every way of casting a ray settles a tie alike.
  bool Closer(float t, std::uint32_t prim, float best, std::uint32_t bestPrim) const {
    return t < best || (t == best && filters_[prim].body < filters_[bestPrim].body);
  }
  bool RayPrim(std::uint32_t prim, const glm::vec3& o, const glm::vec3& d, float tMax, float& t,
               glm::vec3& normal) const;
  // RayPrim for a prim of a horizontal fan, from the fan's origin.
  bool RayEntry(const HorizontalFan& fan, const HorizontalFan::Entry& entry, const glm::vec3& o,
                const glm::vec3& d, float tMax, float& t, glm::vec3& normal) const;

  std::vector<BuildItem> buildItems_;  // build scratch, kept for the next build
  std::vector<Node> buildNodes_;
  std::vector<WideNode> wide_;
  std::vector<TreePrim> prims_;  // tree order; leaves index it
  std::vector<PrimFilter> filters_;
  std::vector<BoxShape> boxes_;
  std::vector<SphereShape> spheres_;
  std::vector<CapsuleShape> capsules_;
  std::vector<TriangleShape> triangles_;
  int depth_ = 0;
};

// World bounds of one prim.
void PrimBounds(const TreePrim& p, glm::vec3& min, glm::vec3& max);

template <class Visit>
void RayTree::OverlapSphere(const glm::vec3& center, float radius, LayerBits mask,
                            bool ignoreTriggers, Visit&& visit) const {
  OverlapSphereIn(center, radius, center - glm::vec3(radius), center + glm::vec3(radius), mask,
                  ignoreTriggers, visit);
}

template <class Visit>
void RayTree::OverlapSphereIn(const glm::vec3& center, float radius, const glm::vec3& lo,
                              const glm::vec3& hi, LayerBits mask, bool ignoreTriggers,
                              Visit&& visit) const {
  if (wide_.empty()) return;
  std::uint32_t stack[(kWidth - 1) * kMaxDepth + kWidth];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const WideNode& node = wide_[stack[--top]];
    for (int k = 0; k < kWidth; ++k) {
      const std::uint32_t child = node.child[k];
      if (child == kNoChild || (node.layers[k] & mask) == 0) continue;
      const float(&b)[6][kWidth] = node.bounds;
      if (b[3][k] < lo.x || b[0][k] > hi.x || b[4][k] < lo.y || b[1][k] > hi.y || b[5][k] < lo.z ||
          b[2][k] > hi.z)
        continue;
      if ((child & kPrimChild) == 0) {
        stack[top++] = child;
        continue;
      }
      const std::uint32_t i = child & ~kPrimChild;
      if (Accept(filters_[i], mask, ignoreTriggers, 0) &&
          PrimOverlapsSphere(prims_[i], center, radius))
        visit(prims_[i]);
    }
  }
}

}  // namespace tov
