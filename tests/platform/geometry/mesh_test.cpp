#include "platform/geometry/mesh.h"

#include <functional>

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
