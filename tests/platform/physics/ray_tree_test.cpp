#include "platform/physics/ray_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/physics/shape_math.h"

namespace tov {
namespace {

// Brute force over the same prims with the same exact tests: the tree may only prune, so
// distance and normal must come out bit for bit the same.
bool BruteRay(const std::vector<TreePrim>& prims, glm::vec3 o, glm::vec3 d, float maxD,
              LayerBits mask, std::uint32_t ignore, float& best, std::uint32_t& body,
              glm::vec3& normal) {
  bool found = false;
  best = maxD;
  for (const TreePrim& p : prims) {
    if (!(p.layerBit & mask) || p.body == ignore) continue;
    float t = 0;
    glm::vec3 n(0.0f);
    bool hit = false;
    switch (p.kind) {
      case PrimKind::Box: hit = shape_math::RayBox(o, d, p.p0, p.axes, p.p1, best, t, &n); break;
      case PrimKind::Sphere: hit = shape_math::RaySphere(o, d, p.p0, p.radius, best, t, &n); break;
      case PrimKind::Capsule:
        hit = shape_math::RayCapsule(o, d, p.p0, p.p1, p.radius, best, t, &n);
        break;
      case PrimKind::Triangle:
        hit = shape_math::RayTriangle(o, d, p.p0, p.p1, p.p2, best, t, &n);
        break;
    }
    if (hit && (!found || t < best)) {
      found = true;
      best = t;
      body = p.body;
      normal = n;
    }
  }
  return found;
}

std::vector<TreePrim> RandomPrims(std::mt19937& rng, int count) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<TreePrim> prims;
  for (int i = 0; i < count; ++i) {
    TreePrim p;
    p.body = static_cast<std::uint32_t>(i + 1);
    p.layerBit = LayerBit(i % 3);
    p.kind = static_cast<PrimKind>(i % 4);
    const glm::vec3 c(u(rng) * 20, u(rng) * 3, u(rng) * 20);
    p.p0 = c;
    p.radius = 0.3f + 0.3f * std::fabs(u(rng));
    if (p.kind == PrimKind::Box) {
      p.p1 = glm::vec3(0.2f) + glm::abs(glm::vec3(u(rng), u(rng), u(rng)));
      // Every third box stays axis-aligned, as walls and most props are.
      if (i % 3 != 0)
        p.axes = glm::mat3_cast(
            glm::angleAxis(u(rng) * 3.14f, glm::normalize(glm::vec3(u(rng), 1, u(rng)))));
    } else if (p.kind == PrimKind::Capsule) {
      p.p1 = c + glm::vec3(u(rng), u(rng), u(rng));
    } else if (p.kind == PrimKind::Triangle) {
      p.p1 = c + glm::vec3(u(rng), u(rng), u(rng)) * 2.0f;
      p.p2 = c + glm::vec3(u(rng), u(rng), u(rng)) * 2.0f;
    }
    prims.push_back(p);
  }
  return prims;
}

TEST(RayTree, FindsExactlyWhatBruteForceFinds) {
  std::mt19937 rng(42);
  const std::vector<TreePrim> prims = RandomPrims(rng, 2000);
  RayTree tree;
  tree.Build(prims);
  EXPECT_LE(tree.Depth(), 30) << "a balanced tree over 2000 prims";
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  int hits = 0;
  for (int i = 0; i < 3000; ++i) {
    const glm::vec3 o(u(rng) * 22, u(rng) * 4, u(rng) * 22);
    const glm::vec3 d = glm::normalize(glm::vec3(u(rng), u(rng) * 0.5f, u(rng)) + 1e-4f);
    const float maxD = i % 5 == 0 ? INFINITY : 12.0f;
    const LayerBits mask = i % 2 ? kAllLayers : LayerBit(1) | LayerBit(2);
    const std::uint32_t ignore = i % 7 == 0 ? static_cast<std::uint32_t>(1 + i % 2000) : 0;
    float want = 0;
    std::uint32_t wantBody = 0;
    glm::vec3 wantNormal(0.0f);
    const bool brute = BruteRay(prims, o, d, maxD, mask, ignore, want, wantBody, wantNormal);
    TreeRayResult got;
    const bool found = tree.Raycast(o, d, maxD, mask, false, ignore, got);
    ASSERT_EQ(found, brute) << "ray " << i;
    if (!found) continue;
    ++hits;
    EXPECT_EQ(got.distance, want) << "ray " << i;
    EXPECT_NE(tree.Prims()[got.prim].body, ignore);
    // Ties between prims may pick either one; otherwise the normal is the winner's.
    if (tree.Prims()[got.prim].body == wantBody) {
      EXPECT_EQ(got.normal, wantNormal) << "ray " << i;
    }
  }
  EXPECT_GT(hits, 500);
}

TEST(RayTree, CoincidentPrimsStillGiveALogarithmicTree) {
  std::vector<TreePrim> prims(4096);
  for (std::uint32_t i = 0; i < prims.size(); ++i) {
    prims[i].kind = PrimKind::Sphere;
    prims[i].p0 = glm::vec3(1, 2, 3);
    prims[i].radius = 1.0f + i * 1e-4f;
    prims[i].body = i + 1;
  }
  RayTree tree;
  tree.Build(prims);
  EXPECT_LE(tree.Depth(), 20) << "log2(4096) = 12 levels plus a little slack, not thousands";
  TreeRayResult hit;
  ASSERT_TRUE(tree.Raycast({1, 2, -10}, {0, 0, 1}, INFINITY, kAllLayers, false, 0, hit));
  EXPECT_EQ(tree.Prims()[hit.prim].body, 4096u) << "the largest sphere is entered first";
}

TEST(RayTree, SphereOverlapMatchesBruteForce) {
  std::mt19937 rng(7);
  const std::vector<TreePrim> prims = RandomPrims(rng, 800);
  RayTree tree;
  tree.Build(prims);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int i = 0; i < 300; ++i) {
    const glm::vec3 c(u(rng) * 20, u(rng) * 3, u(rng) * 20);
    const float r = 0.5f + 3.0f * std::fabs(u(rng));
    std::vector<std::uint32_t> got, want;
    tree.OverlapSphere(c, r, kAllLayers, false, [&](const TreePrim& p) { got.push_back(p.body); });
    RayTree single;
    for (const TreePrim& p : prims) {
      single.Build({p});
      bool any = false;
      single.OverlapSphere(c, r, kAllLayers, false, [&](const TreePrim&) { any = true; });
      if (any) want.push_back(p.body);
    }
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got, want) << "query " << i;
  }
}

// Rays running exactly along faces and edges of axis-aligned and rotated boxes: direction
// components that are exactly zero, origins on a face plane, entries through an edge.
TEST(RayTree, RaysAlongFacesAndEdgesMatchTheExactBoxTest) {
  std::vector<TreePrim> prims;
  for (int i = 0; i < 6; ++i) {
    TreePrim p;
    p.body = static_cast<std::uint32_t>(i + 1);
    p.p0 = glm::vec3(3.0f * i, 1.0f, 0.0f);
    p.p1 = glm::vec3(0.5f, 1.0f, 0.75f);
    if (i % 2) p.axes = glm::mat3_cast(glm::angleAxis(0.5f * i, glm::vec3(0, 1, 0)));
    prims.push_back(p);
  }
  RayTree tree;
  tree.Build(prims);
  struct Case {
    glm::vec3 origin, dir;
  };
  const Case cases[] = {
      {{-5, 2, 0}, {1, 0, 0}},         // along the top faces (y = 2)
      {{-5, 0, 0}, {1, 0, 0}},         // along the bottom faces (y = 0)
      {{-5, 2, 0.75f}, {1, 0, 0}},     // along the top front edge of the aligned boxes
      {{-5, 2.0001f, 0}, {1, 0, 0}},   // just above: misses the aligned boxes
      {{0, 5, 0.75f}, {0, -1, 0}},     // down the front face of box 1
      {{0.5f, 5, 0.75f}, {0, -1, 0}},  // down its corner edge
      {{0, 1, -5}, {0, 0, 1}},         // straight through box 1
      {{0, 1, 0}, {0, 0, 1}},          // from inside box 1
      {{0.5f, 1, -5}, {0, 0, 1}},      // along its +x face
      {{-5, 1, 0}, glm::normalize(glm::vec3(1, 0, 0.001f))},
  };
  for (const Case& c : cases) {
    float want = 0;
    std::uint32_t wantBody = 0;
    glm::vec3 wantNormal(0.0f);
    const bool brute =
        BruteRay(prims, c.origin, c.dir, 50.0f, kAllLayers, 0, want, wantBody, wantNormal);
    TreeRayResult got;
    const bool found = tree.Raycast(c.origin, c.dir, 50.0f, kAllLayers, false, 0, got);
    ASSERT_EQ(found, brute) << c.origin.x << " " << c.origin.y << " " << c.origin.z;
    if (!found) continue;
    EXPECT_EQ(got.distance, want) << c.origin.x << " " << c.origin.y << " " << c.origin.z;
    EXPECT_EQ(tree.Prims()[got.prim].body, wantBody);
    EXPECT_EQ(got.normal, wantNormal);
  }
}

TEST(RayTree, EmptyTreeFindsNothing) {
  RayTree tree;
  tree.Build({});
  TreeRayResult hit;
  EXPECT_FALSE(tree.Raycast({0, 0, 0}, {1, 0, 0}, INFINITY, kAllLayers, false, 0, hit));
  int visits = 0;
  tree.OverlapSphere({0, 0, 0}, 100.0f, kAllLayers, false, [&](const TreePrim&) { ++visits; });
  EXPECT_EQ(visits, 0);
}

}  // namespace
}  // namespace tov
