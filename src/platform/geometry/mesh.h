#pragma once
// Triangle geometry on the CPU side, shared between renderers through std::shared_ptr.
//
// Every change goes through a method that bumps Version(), so a renderer uploads a mesh
// only when it changed and reuses its GPU buffers when it does. A copy is a new mesh with
// its own identity (and its own GPU copy).
//
// Winding: a triangle's front side is the one its normal cross(v1 - v0, v2 - v0) points
// to; seen from the front, in our y-up world, its corners run clockwise.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace tov {

struct Bounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  glm::vec3 Center() const { return (min + max) * 0.5f; }
  glm::vec3 Size() const { return max - min; }
};

// Each normal divided by its length, or (0, 1, 0) where the length is not above 1e-12 (or
// is not a number): what RecalculateNormals does to the summed face normals.
void NormalizeOrUp(std::span<glm::vec3> normals);

class Mesh {
 public:
  Mesh();
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);
  Mesh(Mesh&& other) noexcept;
  Mesh& operator=(Mesh&& other) noexcept;
  ~Mesh() = default;

  std::string name;

  const std::vector<glm::vec3>& Vertices() const { return vertices_; }
  const std::vector<int>& Triangles() const { return triangles_; }    // 3 indices a triangle
  const std::vector<glm::vec3>& Normals() const { return normals_; }  // one per vertex
  const std::vector<glm::vec4>& Colors() const { return colors_; }    // empty: white; RGBA 0..1
  const std::vector<glm::vec2>& Uvs() const { return uvs_; }  // empty: (0, 0); v = 0 at the bottom

  // The setters copy into the existing storage, so a mesh rebuilt every frame keeps its
  // capacity.
  void SetVertices(std::span<const glm::vec3> vertices);
  void SetTriangles(std::span<const int> triangles);
  void SetNormals(std::span<const glm::vec3> normals);
  void SetColors(std::span<const glm::vec4> colors);
  void SetUvs(std::span<const glm::vec2> uvs);

  // In-place editing. Each call counts as a change; call again after the mesh was drawn.
  std::vector<glm::vec3>& MutableVertices();
  std::vector<int>& MutableTriangles();
  std::vector<glm::vec3>& MutableNormals();
  std::vector<glm::vec4>& MutableColors();
  std::vector<glm::vec2>& MutableUvs();

  // Empties every attribute (capacity kept).
  void Clear();
  // Gives back the spare capacity of every attribute; not a change (same contents, same
  // version). For meshes built once by appending parts, which keep up to half their storage
  // unused otherwise.
  void ShrinkToFit();

  // Per-vertex normals from the area-weighted normals of the triangles using each vertex.
  // Meshes that do not share vertices between faces (all our primitives) come out flat.
  // A fan around vertex 0 (triangle k = (0, k + 1, k + 2), like a vision cone) takes a
  // shorter way to the very same normals.
  void RecalculateNormals();

  // Axis-aligned box around the vertices (zero box for an empty mesh); cached per version.
  Bounds GetBounds() const;

  // Empty string when the mesh can be drawn; otherwise what is wrong with it.
  std::string Validate() const;

  std::uint64_t Id() const { return id_; }            // unique per mesh object in the process
  std::uint64_t Version() const { return version_; }  // grows with every change

 private:
  void Touch() { ++version_; }

  std::vector<glm::vec3> vertices_;
  std::vector<int> triangles_;
  std::vector<glm::vec3> normals_;
  std::vector<glm::vec4> colors_;
  std::vector<glm::vec2> uvs_;
  std::uint64_t id_;
  // Whether the triangles are a fan, known until they change: a cone rebuilt every frame
  // with the same triangles looks once.
  enum class Fan : std::uint8_t { Unknown, Yes, No };
  Fan fan_ = Fan::Unknown;
  std::uint64_t version_ = 1;
  mutable std::uint64_t boundsVersion_ = 0;
  mutable Bounds bounds_;
};

}  // namespace tov
