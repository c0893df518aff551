/*
 * Computes procedural shapes and joins meshes into one. Each shape function works out corner
 * positions and feeds them to a FlatBuilder as triangles or quads, and Finish copies the collected
 * arrays into a Mesh. Corner order is the contract between the two: the same order gives both the
 * winding and, through a cross product, the normal, so swapping two corners turns a face inside
 * out. Append does not use the builder; it extends the arrays of an existing mesh and pads them so
 * that every vertex keeps its own normal and colour.
 */
#include "platform/geometry/primitives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

namespace tov::primitives {
namespace {

constexpr float kPi = 3.14159265358979f;

// Collects unshared triangles; each gets the normal of its own plane.
class FlatBuilder {
 public:
  void Tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 ua = {}, glm::vec2 ub = {},
           glm::vec2 uc = {}) {
    // The corners must not lie on one line, since a zero cross product has no direction to
    // normalise. For a = (0,0,0), b = (0,0,1), c = (1,0,0) the result is (0,1,0).
    const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
    // Taken before the inserts, so it is the index of the first of the three new vertices.
    const int base = static_cast<int>(vertices_.size());
    vertices_.insert(vertices_.end(), {a, b, c});
    normals_.insert(normals_.end(), {n, n, n});
    uvs_.insert(uvs_.end(), {ua, ub, uc});
    triangles_.insert(triangles_.end(), {base, base + 1, base + 2});
  }
  // Corners in order p00, p10, p11, p01; cross(p10 - p00, p01 - p00) points outward.
  void Quad(glm::vec3 p00, glm::vec3 p10, glm::vec3 p11, glm::vec3 p01, glm::vec2 u00 = {0, 0},
            glm::vec2 u10 = {1, 0}, glm::vec2 u11 = {1, 1}, glm::vec2 u01 = {0, 1}) {
    // Both halves run from p00 across the diagonal to p11 in the same turning direction, so a flat
    // quad gets the same normal twice. It costs six vertices, not four.
    Tri(p00, p10, p11, u00, u10, u11);
    Tri(p00, p11, p01, u00, u11, u01);
  }
  // Tri stores uvs even when its caller passes none, so `keepUvs` false keeps those zero fillers
  // out of the mesh.
  Mesh Finish(const char* name, bool keepUvs) {
    Mesh mesh;
    mesh.name = name;
    mesh.SetVertices(vertices_);
    mesh.SetNormals(normals_);
    mesh.SetTriangles(triangles_);
    if (keepUvs) mesh.SetUvs(uvs_);
    return mesh;
  }

 private:
  std::vector<glm::vec3> vertices_;
  std::vector<glm::vec3> normals_;
  std::vector<glm::vec2> uvs_;
  std::vector<int> triangles_;
};

// Point on a circle at yaw `angle` (radians): angle 0 is +z, a quarter turn is +x.
glm::vec3 OnCircle(float radius, float angle, float y) {
  return {radius * std::sin(angle), y, radius * std::cos(angle)};
}

}  // namespace

Mesh Box(glm::vec3 size) {
  const glm::vec3 h = size * 0.5f;
  const glm::vec3 x(h.x, 0, 0), y(0, h.y, 0), z(0, 0, h.z);
  FlatBuilder b;
  // Each face as centre, u, v with cross(u, v) along the outward normal.
  const std::array<std::array<glm::vec3, 3>, 6> faces{
      {{x, y, z}, {-x, z, y}, {y, z, x}, {-y, x, z}, {z, x, y}, {-z, y, x}}};
  // The four sign pairs walk round the face. For size (2,2,2) the first face has c = (1,0,0), u =
  // (0,1,0), v = (0,0,1) and starts at (1,-1,-1).
  for (const auto& [c, u, v] : faces) b.Quad(c - u - v, c + u - v, c + u + v, c - u + v);
  return b.Finish("Box", true);
}

Mesh Cylinder(float radius, float height, int segments) {
  // Fewer than three segments would enclose no volume.
  const int n = std::clamp(segments, 3, 256);
  const float top = height * 0.5f, bottom = -height * 0.5f;
  FlatBuilder b;
  for (int i = 0; i < n; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
    // Computed from i + 1 just as the next segment computes its a0, so neighbouring segments meet
    // at identical positions without a crack.
    const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(n);
    const glm::vec3 b0 = OnCircle(radius, a0, bottom), b1 = OnCircle(radius, a1, bottom);
    const glm::vec3 t0 = OnCircle(radius, a0, top), t1 = OnCircle(radius, a1, top);
    // Rising yaw crossed with up points away from the axis. At angle 0 that is +x crossed with +y,
    // which gives +z.
    b.Quad(b0, b1, t1, t0);
    b.Tri({0, top, 0}, t0, t1);
    // The rim corners are swapped compared with the top triangle, which turns this one to face
    // down.
    b.Tri({0, bottom, 0}, b1, b0);
  }
  return b.Finish("Cylinder", false);
}

Mesh Cone(float radius, float height, int segments) {
  const int n = std::clamp(segments, 3, 256);
  const float top = height * 0.5f, bottom = -height * 0.5f;
  FlatBuilder b;
  for (int i = 0; i < n; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
    const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(n);
    const glm::vec3 b0 = OnCircle(radius, a0, bottom), b1 = OnCircle(radius, a1, bottom);
    // The tip is added again for each segment, because every facet needs its own normal there.
    b.Tri(b0, b1, {0, top, 0});
    b.Tri({0, bottom, 0}, b1, b0);
  }
  return b.Finish("Cone", false);
}

Mesh Sphere(float radius, int subdivisions) {
  // Each level multiplies the faces by four, so level 4 already means 5120 triangles and 15360
  // unshared vertices.
  const int levels = std::clamp(subdivisions, 0, 4);
  // The golden ratio. With it the twelve points below are the corners of a regular icosahedron.
  const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
  std::vector<glm::vec3> points = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                                   {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                                   {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  // Work stays on the unit sphere until the triangles are emitted, so that normalising a midpoint
  // is enough to put it on the surface.
  for (glm::vec3& p : points) p = glm::normalize(p);
  std::vector<std::array<int, 3>> faces = {
      {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
      {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
      {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  // The usual table is listed the other way round; turn every face to point outward.
  for (auto& f : faces) {
    const glm::vec3 n = glm::cross(points[f[1]] - points[f[0]], points[f[2]] - points[f[0]]);
    // The corner sum points from the origin through the middle of the face, which is outward for a
    // shape around the origin.
    if (glm::dot(n, points[f[0]] + points[f[1]] + points[f[2]]) < 0) std::swap(f[1], f[2]);
  }
  for (int level = 0; level < levels; ++level) {
    // Two faces share each edge, so the cache keeps its midpoint from being added twice: the first
    // level goes from 12 points to 42. Each level has new edges and starts with an empty map.
    std::map<std::pair<int, int>, int> midpoints;
    const auto midpoint = [&](int a, int c) {
      // Ordered, so that edge (a, c) and edge (c, a) find the same entry. The pair holds
      // references to the two parameters, so it must not outlive this call.
      const auto key = std::minmax(a, c);
      const auto found = midpoints.find(key);
      if (found != midpoints.end()) return found->second;
      points.push_back(glm::normalize(points[a] + points[c]));
      const int index = static_cast<int>(points.size()) - 1;
      midpoints.emplace(key, index);
      return index;
    };
    std::vector<std::array<int, 3>> next;
    next.reserve(faces.size() * 4);
    for (const auto& f : faces) {
      const int ab = midpoint(f[0], f[1]), bc = midpoint(f[1], f[2]), ca = midpoint(f[2], f[0]);
      // Three corner triangles and the middle one, each listed in the parent's turning direction,
      // so the outward facing set up above carries over to every level.
      next.push_back({f[0], ab, ca});
      next.push_back({f[1], bc, ab});
      next.push_back({f[2], ca, bc});
      next.push_back({ab, bc, ca});
    }
    faces = std::move(next);
  }
  FlatBuilder b;
  for (const auto& f : faces)
    b.Tri(points[f[0]] * radius, points[f[1]] * radius, points[f[2]] * radius);
  return b.Finish("Sphere", false);
}

Mesh Capsule(float radius, float height, int segments, int rings) {
  const int n = std::clamp(segments, 3, 256);
  const int r = std::clamp(rings, 1, 32);
  // A height below 2 * radius leaves no straight part and gives a sphere. With radius 0.5 and
  // height 2 it is 0.5, and the ends lie at +1 and -1.
  const float half = std::max(0.0f, height * 0.5f - radius);  // half the straight part
  // Cap point: latitude k (0 = equator, r = pole) at yaw step i; `side` +1 top, -1 bottom.
  const auto capPoint = [&](int k, int i, float side) {
    const float lat = 0.5f * kPi * static_cast<float>(k) / static_cast<float>(r);
    const float yaw = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
    return OnCircle(radius * std::cos(lat), yaw, side * (half + radius * std::sin(lat)));
  };
  FlatBuilder b;
  for (int i = 0; i < n; ++i) {
    // Without a straight part these quads would have no height and so no normal.
    if (half > 0)
      b.Quad(capPoint(0, i, -1), capPoint(0, i + 1, -1), capPoint(0, i + 1, 1), capPoint(0, i, 1));
    for (int k = 0; k < r; ++k) {
      // Top cap band between latitudes k and k + 1; the last band is a fan to the pole.
      if (k + 1 < r) {
        b.Quad(capPoint(k, i, 1), capPoint(k, i + 1, 1), capPoint(k + 1, i + 1, 1),
               capPoint(k + 1, i, 1));
        // The rings are passed in the opposite order to the top cap, lower ring first, to keep the
        // mirrored band facing outward.
        b.Quad(capPoint(k + 1, i, -1), capPoint(k + 1, i + 1, -1), capPoint(k, i + 1, -1),
               capPoint(k, i, -1));
      } else {
        // The pole is written out exactly; the cosine of a rounded quarter turn is not quite zero,
        // and a quad here would collapse to a sliver on one side.
        b.Tri(capPoint(k, i, 1), capPoint(k, i + 1, 1), {0, half + radius, 0});
        b.Tri({0, -half - radius, 0}, capPoint(k, i + 1, -1), capPoint(k, i, -1));
      }
    }
  }
  return b.Finish("Capsule", false);
}

Mesh Plane(glm::vec2 size, int cells) {
  const int c = std::clamp(cells, 1, 256);
  FlatBuilder b;
  for (int ix = 0; ix < c; ++ix) {
    for (int iz = 0; iz < c; ++iz) {
      const float u0 = static_cast<float>(ix) / static_cast<float>(c);
      const float u1 = static_cast<float>(ix + 1) / static_cast<float>(c);
      const float v0 = static_cast<float>(iz) / static_cast<float>(c);
      const float v1 = static_cast<float>(iz + 1) / static_cast<float>(c);
      // Subtracting 0.5 centres the plane: size.x = 4 with two cells gives -2..0 and 0..2. size.y
      // is the extent along z.
      const float x0 = (u0 - 0.5f) * size.x, x1 = (u1 - 0.5f) * size.x;
      const float z0 = (v0 - 0.5f) * size.y, z1 = (v1 - 0.5f) * size.y;
      // Along +z first, then +x, so the quad faces +y.
      b.Quad({x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}, {u0, v0}, {u0, v1}, {u1, v1},
             {u1, v0});
    }
  }
  return b.Finish("Plane", true);
}

Mesh Quad(glm::vec2 size) {
  const float w = size.x * 0.5f, h = size.y * 0.5f;
  FlatBuilder b;
  // Up first, then right: +y crossed with +x is -z, the side the quad faces.
  b.Quad({-w, -h, 0}, {-w, h, 0}, {w, h, 0}, {w, -h, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0});
  return b.Finish("Quad", true);
}

void Append(Mesh& into, const Mesh& part, const glm::mat4& transform, glm::vec4 color) {
  // The vertex count before anything is added; the padding and the index offset below depend on
  // it.
  const std::size_t base = into.Vertices().size();
  const std::size_t count = part.Vertices().size();
  const glm::mat3 linear(transform);
  // Keeps normals perpendicular under uneven scale. Scaling x by 2 turns the direction (1,1,0)
  // into (0.5,1,0), still at right angles to the stretched surface direction (2,-1,0).
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
  const bool mirrored = glm::determinant(linear) < 0;

  Mesh withNormals;
  const Mesh* source = &part;
  // Missing or mismatched normals are computed on a copy, as `part` is const.
  if (part.Normals().size() != count) {
    withNormals = part;
    withNormals.RecalculateNormals();
    source = &withNormals;
  }

  auto& vertices = into.MutableVertices();
  for (const glm::vec3& v : source->Vertices())
    vertices.push_back(glm::vec3(transform * glm::vec4(v, 1)));

  auto& normals = into.MutableNormals();
  // Brings the array to one entry per old vertex first; otherwise the new normals would land on
  // the wrong vertices.
  normals.resize(base, glm::vec3(0, 1, 0));
  for (const glm::vec3& n : source->Normals()) {
    const glm::vec3 m = normalMatrix * n;
    const float len = glm::length(m);
    // A length near zero, or one that is not a number, fails the test and falls back to up.
    normals.push_back(len > 1e-12f ? m / len : glm::vec3(0, 1, 0));
  }

  auto& colors = into.MutableColors();
  colors.resize(base, glm::vec4(1.0f));
  const auto& partColors = source->Colors();
  for (std::size_t i = 0; i < count; ++i) {
    colors.push_back(partColors.size() == count ? partColors[i] * color : color);
  }

  // Uvs are created only when one side has some; the side without them then gets zeros.
  if (!into.Uvs().empty() || !source->Uvs().empty()) {
    auto& uvs = into.MutableUvs();
    uvs.resize(base, glm::vec2(0.0f));
    const auto& partUvs = source->Uvs();
    for (std::size_t i = 0; i < count; ++i)
      uvs.push_back(partUvs.size() == count ? partUvs[i] : glm::vec2(0.0f));
  }

  auto& triangles = into.MutableTriangles();
  const auto& partTriangles = source->Triangles();
  const int offset = static_cast<int>(base);
  // The bound t + 2 ignores an incomplete last triple and also holds for an empty list, where
  // size() - 2 would wrap round.
  for (std::size_t t = 0; t + 2 < partTriangles.size(); t += 3) {
    const int a = partTriangles[t] + offset;
    const int b = partTriangles[t + 1] + offset;
    const int c = partTriangles[t + 2] + offset;
    if (mirrored) {
      triangles.insert(triangles.end(), {a, c, b});
    } else {
      triangles.insert(triangles.end(), {a, b, c});
    }
  }
}

}  // namespace tov::primitives
