#pragma once
// Every kind of prop a map can place: its look (one low-poly mesh with per-vertex colours,
// composed from primitives) and its collider. Props stand on their origin: the mesh and the
// collider start at y = 0 and are given for scale 1, facing +z.
//
// Sizes: a disguised player is a capsule about 1 wide and 2 tall; the copy of a prop is
// scaled 1.0 on Mall and 1.5 on Home, so Home's props are a little smaller than life.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/geometry/mesh.h"

namespace tov::level {

enum class PropColliderShape { Box, Capsule };

struct PropCollider {
  PropColliderShape shape = PropColliderShape::Box;
  glm::vec3 center{0.0f};  // prop-local, scale 1
  glm::vec3 size{1.0f};    // box: full edge lengths
  float radius = 0.5f;     // capsule (upright)
  float height = 2.0f;     // capsule, caps included

  // Full size of the axis-aligned box (prop-local) that holds the collider.
  glm::vec3 BoxSize() const;
};

struct PropKindInfo {
  std::string_view name;  // as written in map files, e.g. "clothes_rack"
  std::string_view description;
  PropCollider collider;
  // Main colours to choose from by variant (RGB 0..1); a map may replace the main colour.
  std::vector<glm::vec3> variants;
};

// All kinds, in a fixed order.
std::span<const PropKindInfo> PropKinds();
// nullptr for an unknown kind.
const PropKindInfo* FindPropKind(std::string_view name);

// The look of one kind: a fresh mesh with colours and flat normals. An unknown kind gives an
// empty mesh. `mainColor` replaces the variant's colour when given.
Mesh BuildPropMesh(std::string_view kind, int variant,
                   std::optional<glm::vec3> mainColor = std::nullopt);

// The variant's main colour, the variant index wrapping around the kind's list.
glm::vec3 PropMainColor(const PropKindInfo& info, int variant);

}  // namespace tov::level
