#include "platform/geometry/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

namespace tov {
namespace {

Mesh Fan() {
  // A horizontal fan like the vision cone: centre plus three rim points, yaw increasing.
  Mesh m;
  const std::vector<glm::vec3> v = {{0, 0, 0}, {-1, 0, 1}, {0, 0, 1.4f}, {1, 0, 1}};
  const std::vector<int> t = {0, 1, 2, 0, 2, 3};
  m.SetVertices(v);
  m.SetTriangles(t);
  return m;
}

TEST(MeshTest, EveryChangeBumpsTheVersion) {
  const std::vector<std::pair<const char*, std::function<void(Mesh&)>>> changes = {
      {"SetVertices",
       [](Mesh& m) {
         m.SetVertices(std::vector<glm::vec3>{{1, 2, 3}});
       }},
      {"SetTriangles",
       [](Mesh& m) {
         m.SetTriangles(std::vector<int>{0, 0, 0});
       }},
      {"SetNormals",
       [](Mesh& m) {
         m.SetNormals(std::vector<glm::vec3>{{0, 1, 0}});
       }},
      {"SetColors",
       [](Mesh& m) {
         m.SetColors(std::vector<glm::vec4>{{1, 0, 0, 1}});
       }},
      {"SetUvs",
       [](Mesh& m) {
         m.SetUvs(std::vector<glm::vec2>{{0, 1}});
       }},
      {"MutableVertices",
       [](Mesh& m) {
         m.MutableVertices().push_back({0, 0, 0});
       }},
      {"MutableTriangles", [](Mesh& m) { m.MutableTriangles().clear(); }},
      {"MutableColors", [](Mesh& m) { m.MutableColors().clear(); }},
      {"Clear", [](Mesh& m) { m.Clear(); }},
      {"RecalculateNormals", [](Mesh& m) { m.RecalculateNormals(); }},
      {"CopyAssign", [](Mesh& m) { m = Fan(); }},
  };
  for (const auto& [name, change] : changes) {
    Mesh mesh = Fan();
    const auto before = mesh.Version();
    change(mesh);
    EXPECT_GT(mesh.Version(), before) << name;
  }
}

TEST(MeshTest, ReadingDoesNotBumpTheVersion) {
  Mesh mesh = Fan();
  const auto before = mesh.Version();
  (void)mesh.Vertices();
  (void)mesh.Triangles();
  (void)mesh.GetBounds();
  (void)mesh.Validate();
  EXPECT_EQ(mesh.Version(), before);
}

TEST(MeshTest, CopiesAreSeparateMeshes) {
  Mesh a = Fan();
  Mesh b = a;
  EXPECT_NE(a.Id(), b.Id());
  EXPECT_EQ(a.Vertices(), b.Vertices());
  Mesh c = std::move(b);
  EXPECT_NE(c.Id(), a.Id());
  EXPECT_EQ(c.Vertices().size(), 4u);
}

TEST(MeshTest, ClearEmptiesEverythingAndKeepsCapacity) {
  Mesh mesh = Fan();
  mesh.RecalculateNormals();
  const auto capacity = mesh.Vertices().capacity();
  mesh.Clear();
  EXPECT_TRUE(mesh.Vertices().empty());
  EXPECT_TRUE(mesh.Triangles().empty());
  EXPECT_TRUE(mesh.Normals().empty());
  EXPECT_EQ(mesh.Vertices().capacity(), capacity);
}

TEST(MeshTest, ShrinkToFitKeepsContentsAndVersionAndDropsSpareCapacity) {
  // Built as the level's meshes are: part after part, each growth doubling the storage.
  Mesh mesh;
  for (int i = 0; i < 5; ++i) {
    const Mesh part = Fan();
    mesh.MutableVertices().insert(mesh.MutableVertices().end(), part.Vertices().begin(),
                                  part.Vertices().end());
    mesh.MutableColors().push_back({1, 0, 0, 1});
  }
  mesh.RecalculateNormals();
  const Mesh before = mesh;
  const auto version = mesh.Version();
  mesh.ShrinkToFit();
  EXPECT_EQ(mesh.Version(), version);
  EXPECT_EQ(mesh.Vertices(), before.Vertices());
  EXPECT_EQ(mesh.Normals(), before.Normals());
  EXPECT_EQ(mesh.Colors(), before.Colors());
  EXPECT_EQ(mesh.Vertices().capacity(), mesh.Vertices().size());
  EXPECT_EQ(mesh.Colors().capacity(), mesh.Colors().size());
}

TEST(MeshTest, RecalculateNormalsOfAFanPointUp) {
  Mesh mesh = Fan();
  mesh.RecalculateNormals();
  ASSERT_EQ(mesh.Normals().size(), 4u);
  for (const glm::vec3& n : mesh.Normals()) {
    EXPECT_NEAR(n.x, 0.0f, 1e-5f);
    EXPECT_NEAR(n.y, 1.0f, 1e-5f);
    EXPECT_NEAR(n.z, 0.0f, 1e-5f);
  }
}

TEST(MeshTest, RecalculateNormalsAveragesSharedVerticesByArea) {
  // Two faces meeting at an edge: one facing +y (area 2), one facing +x (area 0.5).
  Mesh mesh;
  mesh.SetVertices(std::vector<glm::vec3>{{0, 0, 0}, {0, 0, 2}, {2, 0, 0}, {0, 1, 0}});
  mesh.SetTriangles(std::vector<int>{0, 1, 2, 0, 3, 1});
  mesh.RecalculateNormals();
  const glm::vec3 up(0, 1, 0);
  const glm::vec3 side = glm::normalize(glm::cross(glm::vec3(0, 1, 0), glm::vec3(0, 0, 2)));
  EXPECT_NEAR(glm::dot(mesh.Normals()[2], up), 1.0f, 1e-5f);         // only the first face
  EXPECT_NEAR(glm::dot(mesh.Normals()[3], side), 1.0f, 1e-5f);       // only the second
  const glm::vec3 shared = glm::normalize(up * 4.0f + side * 2.0f);  // |cross| = 2 * area
  EXPECT_NEAR(glm::dot(mesh.Normals()[0], shared), 1.0f, 1e-5f);
}

// The normals of a mesh worked out the long way: every face's cross product summed at its
// corners, each sum normalised, up where it is (nearly) zero.
std::vector<glm::vec3> NormalsTheLongWay(const Mesh& mesh) {
  const std::vector<glm::vec3>& v = mesh.Vertices();
  const std::vector<int>& t = mesh.Triangles();
  std::vector<glm::vec3> normals(v.size(), glm::vec3(0.0f));
  for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
    const bool inside =
        std::all_of(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(i) + 3,
                    [&](int k) { return k >= 0 && static_cast<std::size_t>(k) < v.size(); });
    if (!inside) continue;
    const auto a = static_cast<std::size_t>(t[i]), b = static_cast<std::size_t>(t[i + 1]),
               c = static_cast<std::size_t>(t[i + 2]);
    const glm::vec3 n = glm::cross(v[b] - v[a], v[c] - v[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (glm::vec3& n : normals) {
    const float len = glm::length(n);
    n = len > 1e-12f ? n / len : glm::vec3(0, 1, 0);
  }
  return normals;
}

// The builtin: the web build's libc++ 14 has no std::bit_cast.
std::uint32_t Bits(float f) { return __builtin_bit_cast(std::uint32_t, f); }

// The mesh's normals hold the very bits of the long way's.
::testing::AssertionResult HasTheLongWaysNormals(const Mesh& mesh) {
  const std::vector<glm::vec3> expected = NormalsTheLongWay(mesh);
  if (mesh.Normals().size() != expected.size())
    return ::testing::AssertionFailure()
           << mesh.Normals().size() << " normals for " << expected.size() << " vertices";
  for (std::size_t i = 0; i < expected.size(); ++i)
    for (int k = 0; k < 3; ++k)
      if (Bits(mesh.Normals()[i][k]) != Bits(expected[i][k]))
        return ::testing::AssertionFailure() << "vertex " << i << " axis " << k << ": "
                                             << mesh.Normals()[i][k] << " vs " << expected[i][k];
  return ::testing::AssertionSuccess();
}

// Fans around vertex 0 (the vision cone's shape) take their own way to their normals: it
// must give the very same bits as the long way, signs of zeros and overflows included;
// meshes that are not quite fans go the long way.
TEST(MeshTest, FansGetExactlyTheNormalsOfTheLongWay) {
  using V = std::vector<glm::vec3>;
  using T = std::vector<int>;
  const float big = 5.0e9f;          // faces of this size have normals whose squares overflow
  const float lift = 3.7252903e-9f;  // a rim a rounding off the hub's plane, as cones have it
  struct Case {
    const char* what;
    V vertices;
    T triangles;
  };
  const std::vector<Case> cases = {
      {"fan", {{0, 0, 0}, {-1, 0, 1}, {0, 0, 1.4f}, {1, 0, 1}}, {0, 1, 2, 0, 2, 3}},
      {"rim just off the hub's plane",
       {{0, 0, 0}, {-1, lift, 1}, {0, lift, 1.4f}, {1, lift, 1}, {1.2f, lift, 0.2f}},
       {0, 1, 2, 0, 2, 3, 0, 3, 4}},
      {"behind the hub, zeros of either sign",
       {{0, 0, 0}, {1, 0, -1}, {0, -0.0f, -1.4f}, {-1, 0, -1}},
       {0, 1, 2, 0, 2, 3}},
      {"raised, facing down", {{0, 2.5f, 0}, {1, 2.5f, 1}, {0, 2.5f, 1.4f}}, {0, 1, 2}},
      {"faces that cancel at the hub",
       {{0, 0, 0}, {-1, 0, 1}, {1, 0, 1}, {-1, 0, 1}},
       {0, 1, 2, 0, 2, 3}},
      {"degenerate, with unreferenced vertices after it",
       {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {5, 1, 5}, {6, 0, 1}},
       {0, 1, 2}},
      {"tilted", {{0, 0, 0}, {-1, 0.3f, 1}, {0, -0.2f, 1.4f}, {1, 0.7f, 1}}, {0, 1, 2, 0, 2, 3}},
      {"tiny", {{0, 0, 0}, {-1e-7f, 0, 1e-7f}, {1e-7f, 0, 1e-7f}}, {0, 1, 2}},
      {"huge", {{0, 0, 0}, {-big, 0, big}, {big, 0, big}}, {0, 1, 2}},
      {"overflowing faces", {{0, 0, 0}, {-1e30f, 0, 1e30f}, {1e30f, 0, 1e30f}}, {0, 1, 2}},
      {"wound the other way", {{0, 0, 0}, {-1, 0, 1}, {0, 0, 1.4f}, {1, 0, 1}}, {0, 2, 1, 0, 3, 2}},
      {"an index out of range", {{0, 0, 0}, {-1, 0, 1}, {1, 0, 1}}, {0, 1, 2, 0, 2, 3}},
      {"a first corner other than the hub",
       {{0, 0, 0}, {-1, 0.3f, 1}, {0, -0.2f, 1.4f}, {1, 0.7f, 1}},
       {1, 1, 2, 0, 2, 3}},
      {"a negative index", {{0, 0, 0}, {-1, 0, 1}, {1, 0, 1}}, {0, 1, 2, 0, 2, -1}},
      {"shared edges", {{0, 0, 0}, {0, 0, 2}, {2, 0, 0}, {0, 1, 0}}, {0, 1, 2, 0, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mesh mesh;
    mesh.SetVertices(c.vertices);
    mesh.SetTriangles(c.triangles);
    mesh.RecalculateNormals();
    EXPECT_TRUE(HasTheLongWaysNormals(mesh));
  }
}

// Normalised four at a time where the machine has the lanes: every count, with each awkward
// length in every lane and in the tail, gives the bits of one glm::length and division each.
TEST(MeshTest, NormalizeOrUpGivesEachNormalTheBitsOfTheScalarWay) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<glm::vec3> awkward = {
      {0.3f, 1.7f, -0.2f},
      {0, 0, 0},
      {-0.0f, 0, -0.0f},
      {1e-12f, 0, 0},          // length exactly at the threshold: up
      {1.0000001e-12f, 0, 0},  // just above it: kept
      {3e-13f, -4e-13f, 0},    // a length of 5e-13: up
      {-3.0f, 0, 4.0f},
      {0, -2.5f, 0},
      {1e30f, -1e30f, 1e30f},  // the squares overflow
      {nan, 1, 0},
      {0, inf, 0},
      {1e-20f, 2e-20f, -2e-20f},  // the squares underflow to zero: up
      {7.0f, 7.0f, 7.0f},
  };
  const auto scalar = [](const glm::vec3& n) {
    const float len = glm::length(n);
    return len > 1e-12f ? n / len : glm::vec3(0, 1, 0);
  };
  for (std::size_t count = 0; count <= 2 * awkward.size() + 3; ++count) {
    for (std::size_t shift = 0; shift < 4; ++shift) {
      std::vector<glm::vec3> normals(count);
      for (std::size_t i = 0; i < count; ++i) normals[i] = awkward[(i + shift) % awkward.size()];
      const std::vector<glm::vec3> given = normals;
      NormalizeOrUp(normals);
      for (std::size_t i = 0; i < count; ++i) {
        const glm::vec3 want = scalar(given[i]);
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(Bits(normals[i][k]), Bits(want[k]))
              << "count " << count << " shift " << shift << " normal " << i << " axis " << k;
        // Only what was not finite to begin with may come out not a number.
        const bool finite =
            std::isfinite(given[i].x) && std::isfinite(given[i].y) && std::isfinite(given[i].z);
        const bool notANumber =
            std::isnan(normals[i].x) || std::isnan(normals[i].y) || std::isnan(normals[i].z);
        ASSERT_FALSE(finite && notANumber) << "normal " << i;
      }
    }
  }
}

// Long fans go four faces at a time: fans of every length up to a few blocks and a tail, in
// the shapes a cone takes and some it does not, keep the long way's bits.
TEST(MeshTest, FansOfEveryLengthGetTheLongWaysBits) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-3.0f, 3.0f);
  struct Shape {
    const char* what;
    glm::vec3 hub;
    std::function<glm::vec3(int)> rim;
  };
  const std::vector<Shape> shapes = {
      {"a cone's arc, a rounding off the plane",
       {0, 0, 0},
       [](int k) {
         const float yaw = -0.8f + 0.035f * static_cast<float>(k);
         return glm::vec3(8.0f * std::sin(yaw), k % 3 == 0 ? 3.7252903e-9f : 0.0f,
                          8.0f * std::cos(yaw));
       }},
      {"behind the hub, zeros of either sign",
       {0, 0, 0},
       [](int k) {
         return glm::vec3(2.0f - 0.5f * static_cast<float>(k), k % 2 ? -0.0f : 0.0f, -1.0f);
       }},
      {"faces whose normals have negative zeros, one after another",
       {0, 0, 0},
       [](int k) {
         const float y[] = {0.0f, 0.0f, -0.0f, -0.0f}, z[] = {1.0f, -1.0f, -1.0f, 1.0f};
         return glm::vec3(0.5f * static_cast<float>(k), y[k % 4], z[k % 4]);
       }},
      {"a raised hub",
       {1.5f, 2.5f, -0.75f},
       [&](int) { return glm::vec3(spread(random), 2.5f, spread(random)); }},
      {"anywhere",
       {0.25f, -1.0f, 3.0f},
       [&](int) { return glm::vec3(spread(random), spread(random), spread(random)); }},
  };
  for (const Shape& shape : shapes) {
    for (int faces = 1; faces <= 14; ++faces) {
      SCOPED_TRACE(std::string(shape.what) + ", " + std::to_string(faces) + " faces");
      std::vector<glm::vec3> vertices = {shape.hub};
      std::vector<int> triangles;
      for (int k = 0; k < faces + 1; ++k) vertices.push_back(shape.rim(k));
      for (int k = 0; k < faces; ++k) triangles.insert(triangles.end(), {0, k + 1, k + 2});
      Mesh mesh;
      mesh.SetVertices(vertices);
      mesh.SetTriangles(triangles);
      mesh.RecalculateNormals();
      ASSERT_TRUE(HasTheLongWaysNormals(mesh));
    }
  }
}

// A mesh remembers that its triangles are a fan until they change: each way of changing
// them, then normals again, must give the long way's bits for what the mesh now holds.
TEST(MeshTest, AFanIsLookedForAgainOnceTheTrianglesChange) {
  const std::vector<glm::vec3> rim = {{0, 0, 0},     {-1, 0.2f, 1},   {0, -0.1f, 1.4f},
                                      {1, 0.3f, 1},  {1.3f, 0, 0.1f}, {1, -0.2f, -1},
                                      {0, 0.1f, -2}, {-1, 0, -1}};
  const std::vector<int> fan = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 7};
  const std::vector<int> strip = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 4, 5, 6, 5, 7, 6};
  const auto stripMesh = [&] {
    Mesh other;
    other.SetVertices(rim);
    other.SetTriangles(strip);
    other.RecalculateNormals();
    return other;
  };
  const std::vector<std::pair<const char*, std::function<void(Mesh&)>>> changes = {
      {"SetTriangles", [&](Mesh& m) { m.SetTriangles(strip); }},
      {"MutableTriangles",
       [](Mesh& m) { std::swap(m.MutableTriangles()[4], m.MutableTriangles()[5]); }},
      {"Clear and build again",
       [&](Mesh& m) {
         m.Clear();
         m.SetVertices(rim);
         m.SetTriangles(strip);
       }},
      {"copy of a strip",
       [&](Mesh& m) {
         const Mesh other = stripMesh();
         m = other;
       }},
      {"move of a strip", [&](Mesh& m) { m = stripMesh(); }},
      {"fewer vertices than the fan needs",
       [&](Mesh& m) { m.SetVertices(std::span(rim).first(5)); }},
      {"back to a fan after a strip",
       [&](Mesh& m) {
         m.SetTriangles(strip);
         m.RecalculateNormals();
         m.SetTriangles(fan);
       }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    Mesh mesh;
    mesh.SetVertices(rim);
    mesh.SetTriangles(fan);
    mesh.RecalculateNormals();
    change(mesh);
    mesh.RecalculateNormals();
    ASSERT_TRUE(HasTheLongWaysNormals(mesh));
  }
}

TEST(MeshTest, ValidateNamesTheProblem) {
  struct Case {
    const char* what;
    std::vector<int> triangles;
    std::size_t normals;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"fine", {0, 1, 2}, 4, true},
      {"fine without normals", {0, 1, 2}, 0, true},
      {"index past the end", {0, 1, 4}, 4, false},
      {"negative index", {0, -1, 2}, 4, false},
      {"not a multiple of three", {0, 1, 2, 3}, 4, false},
      {"normal count", {0, 1, 2}, 3, false},
  };
  for (const Case& c : cases) {
    Mesh mesh = Fan();
    mesh.SetTriangles(c.triangles);
    mesh.SetNormals(std::vector<glm::vec3>(c.normals, glm::vec3(0, 1, 0)));
    EXPECT_EQ(mesh.Validate().empty(), c.ok) << c.what << ": " << mesh.Validate();
  }
}

TEST(MeshTest, BoundsFollowChanges) {
  Mesh mesh = Fan();
  Bounds b = mesh.GetBounds();
  EXPECT_EQ(b.min, glm::vec3(-1, 0, 0));
  EXPECT_EQ(b.max, glm::vec3(1, 0, 1.4f));
  mesh.MutableVertices()[0] = {0, -3, 0};
  b = mesh.GetBounds();
  EXPECT_EQ(b.min.y, -3.0f);
  mesh.Clear();
  EXPECT_EQ(mesh.GetBounds().Size(), glm::vec3(0.0f));
}

}  // namespace
}  // namespace tov
