/*
 * Runs one table of generated shapes through shared checks on triangle counts, size, flat normals
 * and facing, then tests how Append merges a part into another mesh. The table holds functions, so
 * each test makes its own meshes. The facing checks work out a face's direction from its winding
 * and compare it with the stored normals, so an error in either one shows. The Append tests go on
 * to cover index offsets, colours, and transforms that stretch or mirror.
 */
#include "platform/geometry/primitives.h"

#include <functional>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace tov {
namespace {

struct Shape {
  const char* name;
  std::function<Mesh()> make;
  std::size_t triangles;
  // An axis set to 0 is skipped. Six segments step by 60 degrees, which reaches both ends of z but
  // not of x, hence {0, 3, 1} for the capsule with one ring.
  glm::vec3 size;  // expected bounding box size
  bool closed;     // convex solid around the origin: every face looks away from it
};

// The counts follow from the arguments. A cylinder has four triangles per segment, two on the side
// and one on each cap: 8 * 4 = 32, and the 12 for one segment shows it is raised to three. Each
// sphere subdivision multiplies 20 by 4, so two give 320. A capsule's height includes its caps: 8
// segments and 3 rings give 8 * (2 + 2 * 5) = 96, while radius 0.5 with height 1 leaves no side,
// so 6 * 6 = 36.
std::vector<Shape> Shapes() {
  return {
      {"box",
       [] {
         return primitives::Box({2, 1, 3});
       },
       12,
       {2, 1, 3},
       true},
      {"cylinder", [] { return primitives::Cylinder(0.5f, 2, 8); }, 32, {1, 2, 1}, true},
      {"cylinder min segments", [] { return primitives::Cylinder(1, 1, 1); }, 12, {0, 1, 0}, true},
      {"cone", [] { return primitives::Cone(1, 2, 10); }, 20, {0, 2, 0}, true},
      {"icosahedron", [] { return primitives::Sphere(1, 0); }, 20, {0, 0, 0}, true},
      {"sphere", [] { return primitives::Sphere(0.5f, 2); }, 320, {1, 1, 1}, true},
      {"capsule", [] { return primitives::Capsule(0.5f, 2, 8, 3); }, 96, {1, 2, 1}, true},
      {"capsule one ring", [] { return primitives::Capsule(0.5f, 3, 6, 1); }, 24, {0, 3, 1}, true},
      {"capsule without straight part",
       [] { return primitives::Capsule(0.5f, 1, 6, 2); },
       36,
       {0, 1, 1},
       true},
      {"plane",
       [] {
         return primitives::Plane({4, 2}, 3);
       },
       18,
       {4, 0, 2},
       false},
      {"quad",
       [] {
         return primitives::Quad({2, 1});
       },
       2,
       {2, 1, 0},
       false},
  };
}

TEST(PrimitivesTest, TriangleCountsAndFlatLayout) {
  for (const Shape& s : Shapes()) {
    const Mesh m = s.make();
    EXPECT_EQ(m.Triangles().size(), s.triangles * 3) << s.name;
    // Flat shading gives the corners of neighbouring faces different normals, so each triangle
    // needs three vertices of its own: 36 for the box.
    EXPECT_EQ(m.Vertices().size(), s.triangles * 3) << s.name << ": vertices are not shared";
    EXPECT_EQ(m.Normals().size(), m.Vertices().size()) << s.name;
    EXPECT_TRUE(m.Validate().empty()) << s.name << ": " << m.Validate();
  }
}

TEST(PrimitivesTest, CentredWithTheRequestedSize) {
  for (const Shape& s : Shapes()) {
    const Bounds b = s.make().GetBounds();
    for (int axis = 0; axis < 3; ++axis) {
      // Round shapes reach their full width only where a yaw step lands: those axes are 0.
      if (s.size[axis] > 0) {
        EXPECT_NEAR(b.Center()[axis], 0.0f, 1e-5f) << s.name << " axis " << axis;
        EXPECT_NEAR(b.Size()[axis], s.size[axis], 1e-4f) << s.name << " axis " << axis;
      }
    }
  }
}

TEST(PrimitivesTest, NormalsAreFlatAndFacesPointOutward) {
  for (const Shape& s : Shapes()) {
    const Mesh m = s.make();
    const auto& v = m.Vertices();
    const auto& n = m.Normals();
    const auto& t = m.Triangles();
    int inward = 0, mismatched = 0;
    for (std::size_t i = 0; i < t.size(); i += 3) {
      const glm::vec3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
      const glm::vec3 face = glm::normalize(glm::cross(b - a, c - a));
      for (int k = 0; k < 3; ++k) {
        if (glm::dot(n[t[i + k]], face) < 0.9999f) ++mismatched;
      }
      // In a convex solid around the origin, a face looks outward when its normal and its centre
      // point the same way. The plane and quad pass through the origin, where this product is 0,
      // so they must be left out.
      if (s.closed && glm::dot(face, (a + b + c) / 3.0f) <= 0.0f) ++inward;
    }
    EXPECT_EQ(mismatched, 0) << s.name;
    EXPECT_EQ(inward, 0) << s.name;
  }
}

TEST(PrimitivesTest, OpenShapesFaceTheirDocumentedSide) {
  const Mesh plane = primitives::Plane({1, 1}, 2);
  for (const glm::vec3& normal : plane.Normals()) EXPECT_NEAR(normal.y, 1.0f, 1e-6f);
  const Mesh quad = primitives::Quad();
  for (const glm::vec3& normal : quad.Normals()) EXPECT_NEAR(normal.z, -1.0f, 1e-6f);
}

TEST(PrimitivesTest, AppendTransformsPaintsAndOffsetsIndices) {
  Mesh into = primitives::Box();
  const std::size_t boxVertices = into.Vertices().size();
  const Mesh part = primitives::Quad({2, 2});
  const glm::mat4 transform = glm::translate(glm::mat4(1), glm::vec3(0, 5, 0)) *
                              glm::rotate(glm::mat4(1), glm::radians(90.0f), glm::vec3(0, 1, 0));
  primitives::Append(into, part, transform, {1, 0, 0, 1});

  // The box brings 36 vertices and the quad adds 6 for its two triangles.
  ASSERT_EQ(into.Vertices().size(), boxVertices + 6);
  // The box had no colours, so the old vertices need entries too, or the list would be shorter
  // than the vertices.
  ASSERT_EQ(into.Colors().size(), into.Vertices().size());
  ASSERT_EQ(into.Normals().size(), into.Vertices().size());
  EXPECT_EQ(into.Colors().front(), glm::vec4(1.0f)) << "existing vertices turn white";
  EXPECT_EQ(into.Colors().back(), glm::vec4(1, 0, 0, 1));
  for (std::size_t i = boxVertices; i < into.Vertices().size(); ++i) {
    // The quad is 2 high and is lifted by 5, so its corners lie at y = 4 and y = 6; the tolerance
    // covers that half height.
    EXPECT_NEAR(into.Vertices()[i].y, 5.0f, 1.01f);
    // A quarter turn about y takes the quad's -z facing to -x.
    EXPECT_NEAR(into.Normals()[i].x, -1.0f, 1e-5f);
  }
  const auto& t = into.Triangles();
  ASSERT_EQ(t.size(), 36u + 6u);
  // The part's own indices start at 0 and must be moved up by 36, or its triangles would use the
  // box's corners.
  for (std::size_t i = 36; i < t.size(); ++i) EXPECT_GE(t[i], static_cast<int>(boxVertices));
  EXPECT_TRUE(into.Validate().empty()) << into.Validate();
}

// A mirror reverses the winding, so unless two corners of each triangle trade places its cross
// product points inward. Uneven scale tilts normals that are multiplied by the plain matrix away
// from their faces, which the comparison with the stored normal catches.
TEST(PrimitivesTest, AppendKeepsFacesOutwardUnderScaleAndMirror) {
  const std::vector<std::pair<const char*, glm::mat4>> transforms = {
      {"non-uniform scale", glm::scale(glm::mat4(1), glm::vec3(3, 0.5f, 1))},
      {"mirror x", glm::scale(glm::mat4(1), glm::vec3(-1, 1, 1))},
      {"mirror and stretch", glm::scale(glm::mat4(1), glm::vec3(2, -1, 1))},
  };
  for (const auto& [name, transform] : transforms) {
    Mesh into;
    primitives::Append(into, primitives::Sphere(1, 1), transform, glm::vec4(1));
    const auto& v = into.Vertices();
    const auto& n = into.Normals();
    const auto& t = into.Triangles();
    int bad = 0;
    for (std::size_t i = 0; i < t.size(); i += 3) {
      const glm::vec3 face =
          glm::normalize(glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]));
      const glm::vec3 centre = (v[t[i]] + v[t[i + 1]] + v[t[i + 2]]) / 3.0f;
      if (glm::dot(face, centre) <= 0 || glm::dot(face, n[t[i]]) < 0.999f) ++bad;
    }
    EXPECT_EQ(bad, 0) << name;
  }
}

TEST(PrimitivesTest, AppendMultipliesThePartsOwnColours) {
  Mesh part = primitives::Box();
  part.SetColors(std::vector<glm::vec4>(part.Vertices().size(), glm::vec4(0.5f, 1, 1, 1)));
  Mesh into;
  primitives::Append(into, part, glm::mat4(1), {1, 0.5f, 0, 1});
  // Colours multiply channel by channel: (0.5 * 1, 1 * 0.5, 1 * 0, 1 * 1). These values are exact
  // in binary, so an exact comparison works.
  EXPECT_EQ(into.Colors()[0], glm::vec4(0.5f, 0.5f, 0, 1));
}

}  // namespace
}  // namespace tov
