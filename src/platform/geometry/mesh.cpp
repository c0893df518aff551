#include "platform/geometry/mesh.h"

#include <atomic>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace tov {

namespace {

// Never 0, never repeated within the process: renderers key their GPU copies by it.
std::uint64_t NextMeshId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Mesh::Mesh() : id_(NextMeshId()) {}

Mesh::Mesh(const Mesh& other)
    : name(other.name),
      vertices_(other.vertices_),
      triangles_(other.triangles_),
      normals_(other.normals_),
      colors_(other.colors_),
      uvs_(other.uvs_),
      id_(NextMeshId()) {}

Mesh& Mesh::operator=(const Mesh& other) {
  if (this != &other) {
    name = other.name;
    vertices_ = other.vertices_;
    triangles_ = other.triangles_;
    normals_ = other.normals_;
    colors_ = other.colors_;
    uvs_ = other.uvs_;
    Touch();
  }
  return *this;
}

// A moved-to mesh is still a different object for the GPU caches: it gets a fresh id.
Mesh::Mesh(Mesh&& other) noexcept
    : name(std::move(other.name)),
      vertices_(std::move(other.vertices_)),
      triangles_(std::move(other.triangles_)),
      normals_(std::move(other.normals_)),
      colors_(std::move(other.colors_)),
      uvs_(std::move(other.uvs_)),
      id_(NextMeshId()) {
  other.Clear();
}

Mesh& Mesh::operator=(Mesh&& other) noexcept {
  if (this != &other) {
    name = std::move(other.name);
    vertices_ = std::move(other.vertices_);
    triangles_ = std::move(other.triangles_);
    normals_ = std::move(other.normals_);
    colors_ = std::move(other.colors_);
    uvs_ = std::move(other.uvs_);
    Touch();
    other.Clear();
  }
  return *this;
}

void Mesh::SetVertices(std::span<const glm::vec3> vertices) {
  vertices_.assign(vertices.begin(), vertices.end());
  Touch();
}
void Mesh::SetTriangles(std::span<const int> triangles) {
  triangles_.assign(triangles.begin(), triangles.end());
  Touch();
}
void Mesh::SetNormals(std::span<const glm::vec3> normals) {
  normals_.assign(normals.begin(), normals.end());
  Touch();
}
void Mesh::SetColors(std::span<const glm::vec4> colors) {
  colors_.assign(colors.begin(), colors.end());
  Touch();
}
void Mesh::SetUvs(std::span<const glm::vec2> uvs) {
  uvs_.assign(uvs.begin(), uvs.end());
  Touch();
}

std::vector<glm::vec3>& Mesh::MutableVertices() {
  Touch();
  return vertices_;
}
std::vector<int>& Mesh::MutableTriangles() {
  Touch();
  return triangles_;
}
std::vector<glm::vec3>& Mesh::MutableNormals() {
  Touch();
  return normals_;
}
std::vector<glm::vec4>& Mesh::MutableColors() {
  Touch();
  return colors_;
}
std::vector<glm::vec2>& Mesh::MutableUvs() {
  Touch();
  return uvs_;
}

void Mesh::Clear() {
  vertices_.clear();
  triangles_.clear();
  normals_.clear();
  colors_.clear();
  uvs_.clear();
  Touch();
}

void Mesh::ShrinkToFit() {
  vertices_.shrink_to_fit();
  triangles_.shrink_to_fit();
  normals_.shrink_to_fit();
  colors_.shrink_to_fit();
  uvs_.shrink_to_fit();
}

namespace {

// Unnormalised: larger faces weigh more at shared vertices.
glm::vec3 FaceNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  return glm::cross(b - a, c - a);
}

// Triangle k is (0, k + 1, k + 2), every index inside the mesh: a fan around vertex 0.
bool IsFan(const std::vector<int>& triangles, std::size_t vertexCount) {
  const std::size_t count = triangles.size() / 3;
  if (count == 0 || triangles.size() % 3 != 0 || count + 2 > vertexCount) return false;
  bool fan = true;
  for (std::size_t k = 0; k < count; ++k) {
    const int first = static_cast<int>(k) + 1;
    fan &=
        triangles[3 * k] == 0 && triangles[3 * k + 1] == first && triangles[3 * k + 2] == first + 1;
  }
  return fan;
}

}  // namespace

void Mesh::RecalculateNormals() {
  normals_.assign(vertices_.size(), glm::vec3(0.0f));
  const std::size_t count = vertices_.size();
  if (IsFan(triangles_, count)) {
    // The same sums in the same order as below, with no vertex read back from memory: the
    // hub adds up every face, rim vertex k + 1 the faces k - 1 and k.
    const std::size_t faces = triangles_.size() / 3;
    const glm::vec3 zero(0.0f);
    glm::vec3 hub = zero;
    glm::vec3 previous = zero;
    for (std::size_t k = 0; k < faces; ++k) {
      const glm::vec3 n = FaceNormal(vertices_[0], vertices_[k + 1], vertices_[k + 2]);
      hub += n;
      normals_[k + 1] = k == 0 ? zero + n : (zero + previous) + n;
      previous = n;
    }
    normals_[0] = hub;
    normals_[faces + 1] = zero + previous;
  } else {
    for (std::size_t t = 0; t + 2 < triangles_.size(); t += 3) {
      const int a = triangles_[t], b = triangles_[t + 1], c = triangles_[t + 2];
      if (a < 0 || b < 0 || c < 0 || static_cast<std::size_t>(a) >= count ||
          static_cast<std::size_t>(b) >= count || static_cast<std::size_t>(c) >= count) {
        continue;  // Validate() reports it; the renderer refuses the mesh
      }
      const glm::vec3 n = FaceNormal(vertices_[a], vertices_[b], vertices_[c]);
      normals_[a] += n;
      normals_[b] += n;
      normals_[c] += n;
    }
  }
  for (glm::vec3& n : normals_) {
    const float len = glm::length(n);
    n = len > 1e-12f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
  }
  Touch();
}

Bounds Mesh::GetBounds() const {
  if (boundsVersion_ == version_) return bounds_;
  Bounds b;
  if (!vertices_.empty()) {
    b.min = b.max = vertices_.front();
    for (const glm::vec3& v : vertices_) {
      b.min = glm::min(b.min, v);
      b.max = glm::max(b.max, v);
    }
  }
  bounds_ = b;
  boundsVersion_ = version_;
  return b;
}

std::string Mesh::Validate() const {
  if (triangles_.size() % 3 != 0) {
    return "index count " + std::to_string(triangles_.size()) + " is not a multiple of 3";
  }
  for (std::size_t i = 0; i < triangles_.size(); ++i) {
    const int index = triangles_[i];
    if (index < 0 || static_cast<std::size_t>(index) >= vertices_.size()) {
      return "index " + std::to_string(index) + " at " + std::to_string(i) + " is outside 0.." +
             std::to_string(vertices_.size());
    }
  }
  const auto sizeOk = [this](std::size_t n) { return n == 0 || n == vertices_.size(); };
  if (!sizeOk(normals_.size())) return "normal count differs from vertex count";
  if (!sizeOk(colors_.size())) return "colour count differs from vertex count";
  if (!sizeOk(uvs_.size())) return "uv count differs from vertex count";
  return {};
}

}  // namespace tov
