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

// Which lists of directions make a fan: horizontal, usable, running one way and no wider
// than kMaxSpan turns (a quarter turn is one: 120 degrees are at most 1.5, 170 at least 1.83). Each
// fan's turns are from its first ray (rising) or its last (falling), never lower than the one
// before or after.
TEST(RayTree, HorizontalRaysRunOneWayWithinTheirSpan) {
  const auto cone = [](float first, float opening, int steps, bool backwards) {
    std::vector<glm::vec3> dirs;
    for (int i = 0; i <= steps; ++i) {
      const float yaw =
          glm::radians(first + opening * static_cast<float>(backwards ? steps - i : i) /
                                   static_cast<float>(steps));
      dirs.push_back({std::sin(yaw), 0.0f, std::cos(yaw)});
    }
    return dirs;
  };
  const auto make = [](const std::vector<glm::vec3>& dirs, HorizontalRays& rays) {
    static std::vector<glm::vec3> units;
    static std::vector<float> turns;
    units.assign(dirs.size(), glm::vec3(0.0f));
    turns.assign(dirs.size(), -1.0f);
    return RayTree::MakeHorizontalRays(dirs, units.data(), turns.data(), rays);
  };
  struct Case {
    float first, opening;
    int steps;
    bool fan;
  };
  for (const Case& c :
       {Case{0.0f, 90.0f, 45, true}, Case{350.0f, 90.0f, 45, true}, Case{170.0f, 2.0f, 1, true},
        Case{40.0f, 120.0f, 50, true}, Case{40.0f, 170.0f, 50, false},
        Case{200.0f, 178.0f, 37, false}, Case{10.0f, 270.0f, 45, false}}) {
    for (bool backwards : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << c.first << " + " << c.opening << " backwards " << backwards);
      const std::vector<glm::vec3> dirs = cone(c.first, c.opening, c.steps, backwards);
      HorizontalRays rays;
      ASSERT_EQ(make(dirs, rays), c.fan);
      if (!c.fan) continue;
      // Turns grow from +x towards +z, against the yaw.
      EXPECT_EQ(rays.rising, backwards);
      EXPECT_EQ(rays.turns[rays.rising ? 0 : rays.count - 1], 0.0f);
      for (std::size_t i = 0; i < rays.count; ++i) {
        EXPECT_GE(rays.turns[i], 0.0f);
        EXPECT_LE(rays.turns[i], HorizontalRays::kMaxSpan);
        if (i == 0) continue;
        if (rays.rising) {
          EXPECT_GE(rays.turns[i], rays.turns[i - 1]) << i;
        } else {
          EXPECT_LE(rays.turns[i], rays.turns[i - 1]) << i;
        }
      }
    }
  }
  // Out of order anywhere (in the first four, among later fours, and among the last few),
  // either way round, off the plane, or not a direction at all: no fan.
  for (int steps : {45, 47}) {
    for (bool backwards : {false, true}) {
      for (std::size_t at :
           {std::size_t{0}, std::size_t{4}, std::size_t{21}, static_cast<std::size_t>(steps) - 2}) {
        std::vector<glm::vec3> dirs = cone(0.0f, 90.0f, steps, backwards);
        std::swap(dirs[at], dirs[at + 1]);
        HorizontalRays rays;
        EXPECT_FALSE(make(dirs, rays)) << steps << " " << backwards << " " << at;
      }
    }
  }
  for (const glm::vec3 bad : {glm::vec3(0.0f), glm::vec3(1.0f, 1e-3f, 0.0f),
                              glm::vec3(NAN, 0.0f, 1.0f), glm::vec3(INFINITY, 0.0f, 1.0f)}) {
    for (std::size_t at : {std::size_t{2}, std::size_t{41}}) {
      std::vector<glm::vec3> dirs = cone(0.0f, 90.0f, 45, false);
      dirs[at] = bad;
      HorizontalRays rays;
      EXPECT_FALSE(make(dirs, rays)) << at;
    }
  }
}

}  // namespace
}  // namespace tov
