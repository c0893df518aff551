#pragma once
// Low-poly procedural shapes for props and characters. Every shape is centred on the origin
// (round ones on their axis, at mid-height), has flat per-face normals (no vertex is shared
// between triangles), outward-facing triangles and no vertex colours.
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/geometry/mesh.h"

namespace tov::primitives {

// 12 triangles. `size` in world units along x, y, z.
Mesh Box(glm::vec3 size = glm::vec3(1.0f));
// Axis y. 4 * segments triangles; segments clamped to 3..256.
Mesh Cylinder(float radius = 0.5f, float height = 1.0f, int segments = 12);
// Axis y, tip up. 2 * segments triangles; segments clamped to 3..256.
Mesh Cone(float radius = 0.5f, float height = 1.0f, int segments = 12);
// Icosphere: 20 * 4^subdivisions triangles; subdivisions clamped to 0..4.
Mesh Sphere(float radius = 0.5f, int subdivisions = 1);
// Axis y, `height` is the full height including the two caps (at least 2 * radius).
// 4 * segments * rings triangles (rings per cap); segments 3..256, rings 1..32.
Mesh Capsule(float radius = 0.5f, float height = 2.0f, int segments = 12, int rings = 3);
// In the xz plane, facing +y, cells x cells squares: 2 * cells^2 triangles; cells 1..256.
// Uvs run 0..1 (u along +x, v along +z).
Mesh Plane(glm::vec2 size = glm::vec2(1.0f), int cells = 1);
// In the xy plane, facing -z (toward a camera that looks along +z): 2 triangles, uvs 0..1.
Mesh Quad(glm::vec2 size = glm::vec2(1.0f));

// Appends `part`, transformed by `transform`, to `into` and paints the appended vertices
// with `color` (times the part's own colours, if any). Normals follow the transform
// (inverse transpose); a mirroring transform flips the winding so faces stay outward.
// When `into` had no colours yet, its existing vertices become white.
void Append(Mesh& into, const Mesh& part, const glm::mat4& transform,
            glm::vec4 color = glm::vec4(1.0f));

}  // namespace tov::primitives
