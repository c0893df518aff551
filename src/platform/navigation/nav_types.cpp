/*
 * Makes and joins triangle lists for the navmesh build, tests points against turned boxes and
 * measures paths. NavBox::ToMesh and NavBox::FootprintContains take their axes from the same
 * YawAxes, so the triangles of a box and its footprint agree for any yaw. Nothing here validates
 * extents or indices; callers pass usable values.
 */
#include "platform/navigation/nav_types.h"

#include <array>
#include <cmath>

namespace tov {

namespace {

// Local +x and +z of a box turned by `yawDegrees`, in the horizontal plane (x, z).
void YawAxes(float yawDegrees, glm::vec2* right, glm::vec2* forward) {
  // At 90 degrees right is (0, -1) and forward is (1, 0), so local +z points along world +x.
  const float g = glm::radians(yawDegrees);
  const float s = std::sin(g);
  const float c = std::cos(g);
  *right = {c, -s};
  *forward = {s, c};
}

}  // namespace

NavTriangleMesh NavTriangleMesh::Quad(glm::vec3 center, float halfX, float halfZ) {
  NavTriangleMesh quad;
  quad.vertices = {center + glm::vec3(-halfX, 0, -halfZ), center + glm::vec3(halfX, 0, -halfZ),
                   center + glm::vec3(halfX, 0, halfZ), center + glm::vec3(-halfX, 0, halfZ)};
  // This order makes both triangles face up.
  quad.indices = {0, 2, 1, 0, 3, 2};
  return quad;
}

void NavTriangleMesh::Append(const NavTriangleMesh& other) {
  // Taken before the insert: with 4 vertices already present, index 2 of the other mesh becomes 6.
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
  indices.reserve(indices.size() + other.indices.size());
  for (std::uint32_t index : other.indices) indices.push_back(base + index);
}

NavTriangleMesh NavBox::ToMesh() const {
  glm::vec2 right;
  glm::vec2 forward;
  YawAxes(yawDegrees, &right, &forward);
  const glm::vec3 ax(right.x * halfExtents.x, 0, right.y * halfExtents.x);
  const glm::vec3 az(forward.x * halfExtents.z, 0, forward.y * halfExtents.z);
  const glm::vec3 ay(0, halfExtents.y, 0);

  NavTriangleMesh mesh;
  // Corner i has bit 0 = +x, bit 1 = +y, bit 2 = +z.
  for (int i = 0; i < 8; ++i) {
    // Corner 5 is binary 101, so it lies at +x, -y, +z.
    mesh.vertices.push_back(center + ((i & 1) ? ax : -ax) + ((i & 2) ? ay : -ay) +
                            ((i & 4) ? az : -az));
  }
  static constexpr std::array<std::uint32_t, 36> kFaces = {
      0, 2, 3, 0, 3, 1,  // -z
      4, 5, 7, 4, 7, 6,  // +z
      0, 4, 6, 0, 6, 2,  // -x
      1, 3, 7, 1, 7, 5,  // +x
      0, 1, 5, 0, 5, 4,  // -y
      2, 6, 7, 2, 7, 3,  // +y
  };
  mesh.indices.assign(kFaces.begin(), kFaces.end());
  return mesh;
}

bool NavBox::FootprintContains(glm::vec2 xz, float margin) const {
  glm::vec2 right;
  glm::vec2 forward;
  YawAxes(yawDegrees, &right, &forward);
  // Projecting the offset onto the box's unit axes undoes the yaw, leaving two plain range checks;
  // points on the border count as inside.
  const glm::vec2 d = xz - glm::vec2(center.x, center.z);
  return std::abs(glm::dot(d, right)) <= halfExtents.x + margin &&
         std::abs(glm::dot(d, forward)) <= halfExtents.z + margin;
}

float NavPath::Length() const {
  float length = 0.0f;
  for (std::size_t i = 1; i < corners.size(); ++i)
    length += glm::distance(corners[i - 1], corners[i]);
  return length;
}

}  // namespace tov
