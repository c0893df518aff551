#pragma once
// A bounding volume hierarchy over collider primitives in world space, for exact ray casts
// and sphere overlaps. Binned surface-area-heuristic build (O(n log n)) into a flat binary
// node array, which is then collapsed into four-wide nodes for rays: one node visit tests
// four child boxes in a loop the compiler vectorises. Queries allocate nothing (traversal
// stack on the call stack).
#include <cstdint>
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
  float distance = 0.0f;
  std::uint32_t prim = 0;  // index into Prims()
};

class RayTree {
 public:
  // Deepest tree the build makes; the traversal stack holds one entry per level.
  static constexpr int kMaxDepth = 48;
  static constexpr int kLeafSize = 4;

  void Build(std::vector<TreePrim> prims);
  void Clear();

  // Closest hit within [0, maxDistance] among enabled prims on `mask`, skipping triggers
  // when asked and the body `ignoreBody` (0 = none). `dir` must be unit length.
  bool Raycast(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, LayerBits mask,
               bool ignoreTriggers, std::uint32_t ignoreBody, TreeRayResult& out) const;

  // Calls visit(prim) for every enabled prim on `mask` that overlaps the sphere.
  template <class Visit>
  void OverlapSphere(const glm::vec3& center, float radius, LayerBits mask, bool ignoreTriggers,
                     Visit&& visit) const;

  // Exact normal of a hit found by Raycast.
  glm::vec3 HitNormal(const glm::vec3& origin, const glm::vec3& dir,
                      const TreeRayResult& hit) const;

  const std::vector<TreePrim>& Prims() const { return prims_; }
  std::vector<TreePrim>& MutablePrims() { return prims_; }  // flags only; bounds are fixed
  bool Empty() const { return nodes_.empty(); }
  int Depth() const { return depth_; }
  std::size_t NodeCount() const { return nodes_.size(); }
  std::size_t WideNodeCount() const { return wide_.size(); }

 private:
  struct Node {
    float bounds[2][3] = {};  // [0] min, [1] max
    std::uint32_t first = 0;  // leaf: first prim; inner: left child (right = left + 1)
    std::uint32_t count = 0;  // leaf: prim count; inner: 0
  };
  // Four children: a child with count > 0 is a leaf (first prim, count), count 0 an inner
  // wide node, and an unused slot has empty bounds (min > max).
  struct WideNode {
    float bounds[2][3][4];  // [min, max][axis][child]
    std::uint32_t child[4];
    std::uint32_t count[4];
  };
  struct BuildItem {
    glm::vec3 min, max, centroid;
    std::uint32_t prim;
  };

  void Collapse();
  std::uint32_t CollapseNode(std::uint32_t binary);
  void Subdivide(std::uint32_t nodeIndex, std::vector<BuildItem>& items, std::uint32_t begin,
                 std::uint32_t end, int depth);
  bool Accept(const TreePrim& p, LayerBits mask, bool ignoreTriggers,
              std::uint32_t ignoreBody) const {
    return p.enabled && (p.layerBit & mask) != 0 && !(ignoreTriggers && p.trigger) &&
           p.body != ignoreBody;
  }
  static bool PrimOverlapsSphere(const TreePrim& p, const glm::vec3& c, float r);

  std::vector<Node> nodes_;
  std::vector<WideNode> wide_;
  std::vector<TreePrim> prims_;
  int depth_ = 0;
};

// World bounds of one prim.
void PrimBounds(const TreePrim& p, glm::vec3& min, glm::vec3& max);

template <class Visit>
void RayTree::OverlapSphere(const glm::vec3& center, float radius, LayerBits mask,
                            bool ignoreTriggers, Visit&& visit) const {
  if (nodes_.empty()) return;
  std::uint32_t stack[kMaxDepth + 2];
  int top = 0;
  stack[top++] = 0;
  const glm::vec3 lo = center - glm::vec3(radius);
  const glm::vec3 hi = center + glm::vec3(radius);
  while (top > 0) {
    const Node& node = nodes_[stack[--top]];
    const float(&b)[2][3] = node.bounds;
    if (b[1][0] < lo.x || b[0][0] > hi.x || b[1][1] < lo.y || b[0][1] > hi.y || b[1][2] < lo.z ||
        b[0][2] > hi.z)
      continue;
    if (node.count == 0) {
      stack[top++] = node.first;
      stack[top++] = node.first + 1;
      continue;
    }
    for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
      const TreePrim& p = prims_[i];
      if (Accept(p, mask, ignoreTriggers, 0) && PrimOverlapsSphere(p, center, radius)) visit(p);
    }
  }
}

}  // namespace tov
