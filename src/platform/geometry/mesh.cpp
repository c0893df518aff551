#include "platform/geometry/mesh.h"

#include <atomic>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "platform/geometry/vec3_lanes.h"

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
      id_(NextMeshId()),
      fan_(other.fan_) {}

Mesh& Mesh::operator=(const Mesh& other) {
  if (this != &other) {
    name = other.name;
    vertices_ = other.vertices_;
    triangles_ = other.triangles_;
    normals_ = other.normals_;
    colors_ = other.colors_;
    uvs_ = other.uvs_;
    fan_ = other.fan_;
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
      id_(NextMeshId()),
      fan_(other.fan_) {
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
    fan_ = other.fan_;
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
  fan_ = Fan::Unknown;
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
  fan_ = Fan::Unknown;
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
  fan_ = Fan::Unknown;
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

// Triangle k is (0, k + 1, k + 2): a fan around vertex 0, if the mesh has the vertices.
bool IsFan(const std::vector<int>& triangles) {
  const std::size_t count = triangles.size() / 3;
  if (count == 0 || triangles.size() % 3 != 0) return false;
  bool fan = true;
  for (std::size_t k = 0; k < count; ++k) {
    const int first = static_cast<int>(k) + 1;
    fan &=
        triangles[3 * k] == 0 && triangles[3 * k + 1] == first && triangles[3 * k + 2] == first + 1;
  }
  return fan;
}

// `n` normalised, up where its length is not above 1e-12.
glm::vec3 NormalizedOrUp(const glm::vec3& n) {
  const float len = glm::length(n);
  return len > 1e-12f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
}

}  // namespace

void NormalizeOrUp(std::span<glm::vec3> normals) {
  std::size_t i = 0;
#ifdef TOV_VEC3_LANES
  // Four at a time: the square root and the division are correctly rounded in either
  // form, and the sums run in glm's order, so every lane gives the scalar loop's bits.
  const __m128 threshold = _mm_set1_ps(1e-12f);
  const __m128 one = _mm_set1_ps(1.0f);
  for (; i + 4 <= normals.size(); i += 4) {
    const Vec3Lanes n = LoadVec3Lanes(normals.data() + i);
    const __m128 len = _mm_sqrt_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(n.x, n.x), _mm_mul_ps(n.y, n.y)), _mm_mul_ps(n.z, n.z)));
    const __m128 keep = _mm_cmpgt_ps(len, threshold);  // false for NaN, as in the scalar test
    StoreVec3Lanes(normals.data() + i, _mm_and_ps(keep, _mm_div_ps(n.x, len)),
                   _mm_or_ps(_mm_and_ps(keep, _mm_div_ps(n.y, len)), _mm_andnot_ps(keep, one)),
                   _mm_and_ps(keep, _mm_div_ps(n.z, len)));
  }
#endif
  for (; i < normals.size(); ++i) normals[i] = NormalizedOrUp(normals[i]);
}

void Mesh::RecalculateNormals() {
  normals_.assign(vertices_.size(), glm::vec3(0.0f));
  const std::size_t count = vertices_.size();
  if (fan_ == Fan::Unknown) fan_ = IsFan(triangles_) ? Fan::Yes : Fan::No;
  if (fan_ == Fan::Yes && triangles_.size() / 3 + 2 <= count) {
    // The same sums in the same order as below, with no vertex read back from memory: the
    // hub adds up every face, rim vertex k + 1 the faces k - 1 and k.
    // Before the first face, `previous` is zero and (0 + 0) + n is 0 + n.
    const std::size_t faces = triangles_.size() / 3;
    const glm::vec3 zero(0.0f);
    glm::vec3 hub = zero;
    glm::vec3 previous = zero;
    std::size_t k = 0;
#ifdef TOV_VEC3_LANES
    // Four faces at a time, each lane glm::cross's arithmetic in its order; the hub still
    // adds the faces up one after another.
    const glm::vec3 a = vertices_[0];
    const __m128 ax = _mm_set1_ps(a.x), ay = _mm_set1_ps(a.y), az = _mm_set1_ps(a.z);
    const __m128 zeros = _mm_setzero_ps();
    __m128 lastX = zeros, lastY = zeros, lastZ = zeros;  // the faces before, in lane 3
    for (; k + 4 <= faces; k += 4) {
      const Vec3Lanes b = LoadVec3Lanes(vertices_.data() + k + 1);
      const Vec3Lanes c = LoadVec3Lanes(vertices_.data() + k + 2);
      const __m128 ux = _mm_sub_ps(b.x, ax), uy = _mm_sub_ps(b.y, ay), uz = _mm_sub_ps(b.z, az);
      const __m128 vx = _mm_sub_ps(c.x, ax), vy = _mm_sub_ps(c.y, ay), vz = _mm_sub_ps(c.z, az);
      const __m128 nx = _mm_sub_ps(_mm_mul_ps(uy, vz), _mm_mul_ps(vy, uz));
      const __m128 ny = _mm_sub_ps(_mm_mul_ps(uz, vx), _mm_mul_ps(vz, ux));
      const __m128 nz = _mm_sub_ps(_mm_mul_ps(ux, vy), _mm_mul_ps(vx, uy));
      // Each face's previous one: the last block's lane 3, then lanes 0 to 2.
      const auto before = [](__m128 last, __m128 n) {
        const __m128 shifted = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(n), 4));
        return _mm_move_ss(shifted, _mm_shuffle_ps(last, last, _MM_SHUFFLE(3, 3, 3, 3)));
      };
      StoreVec3Lanes(normals_.data() + k + 1, _mm_add_ps(_mm_add_ps(zeros, before(lastX, nx)), nx),
                     _mm_add_ps(_mm_add_ps(zeros, before(lastY, ny)), ny),
                     _mm_add_ps(_mm_add_ps(zeros, before(lastZ, nz)), nz));
      alignas(16) float xs[4], ys[4], zs[4];
      _mm_store_ps(xs, nx);
      _mm_store_ps(ys, ny);
      _mm_store_ps(zs, nz);
      for (int j = 0; j < 4; ++j) hub += glm::vec3(xs[j], ys[j], zs[j]);
      previous = glm::vec3(xs[3], ys[3], zs[3]);
      lastX = nx;
      lastY = ny;
      lastZ = nz;
    }
#endif
    for (; k < faces; ++k) {
      const glm::vec3 n = FaceNormal(vertices_[0], vertices_[k + 1], vertices_[k + 2]);
      hub += n;
      normals_[k + 1] = (zero + previous) + n;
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
  NormalizeOrUp(normals_);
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
