#include "platform/navigation/nav_mesh_cache.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/navigation/nav_mesh_data.h"

namespace tov {

namespace {

// File: magic, format, key, payload length, payload hash, payload (NavMesh::ToBytes).
constexpr char kMagic[8] = {'T', 'O', 'V', 'N', 'A', 'V', 'M', '1'};
constexpr std::uint32_t kFormat = 1;

struct FileHeader {
  char magic[8];
  std::uint32_t format;
  std::uint32_t unused;
  std::uint64_t key;
  std::uint64_t length;
  std::uint64_t hash;
};

// 64-bit FNV-1a.
class Hasher {
 public:
  void Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) value_ = (value_ ^ p[i]) * 0x100000001b3ull;
  }
  template <typename T>
  void Value(const T& v) {
    Bytes(&v, sizeof v);
  }
  void Mesh(const NavTriangleMesh& mesh) {
    Value(mesh.vertices.size());
    Bytes(mesh.vertices.data(), mesh.vertices.size() * sizeof(glm::vec3));
    Value(mesh.indices.size());
    Bytes(mesh.indices.data(), mesh.indices.size() * sizeof(std::uint32_t));
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ull;
};

std::uint64_t HashOf(std::span<const std::uint8_t> bytes) {
  Hasher h;
  h.Bytes(bytes.data(), bytes.size());
  return h.value();
}

// The mesh in `file` when it was written for `key`; otherwise null and `source` says why.
std::unique_ptr<NavMesh> Read(const std::string& file, std::uint64_t key, NavCacheSource* source) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *source = NavCacheSource::Built;
    return nullptr;
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  *source = NavCacheSource::Damaged;
  FileHeader header;
  if (bytes.size() < sizeof header) return nullptr;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0) return nullptr;
  if (header.format != kFormat || header.key != key) {
    *source = NavCacheSource::Stale;
    return nullptr;
  }
  const std::span<const std::uint8_t> payload = std::span(bytes).subspan(sizeof header);
  if (header.length != payload.size() || header.hash != HashOf(payload)) return nullptr;
  std::string why;
  std::unique_ptr<NavMesh> mesh = NavMesh::FromBytes(payload, &why);
  if (!mesh) return nullptr;
  *source = NavCacheSource::Read;
  return mesh;
}

// Whole or not at all: the bytes go to a file of this thread's own, renamed over `file`.
void Write(const std::string& file, std::uint64_t key, const std::vector<std::uint8_t>& payload) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path path(file);
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  const std::string temp =
      file + ".part" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  FileHeader header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.format = kFormat;
  header.key = key;
  header.length = payload.size();
  header.hash = HashOf(payload);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(payload.data()),
              static_cast<std::streamsize>(payload.size()));
    out.close();
    if (!out) {
      Debug::Log("NavMesh: could not write the cache file " + file);
      fs::remove(temp, ec);
      return;
    }
  }
  fs::rename(temp, path, ec);
  if (ec) {
    Debug::Log("NavMesh: could not write the cache file " + file + ": " + ec.message());
    fs::remove(temp, ec);
  }
}

}  // namespace

const char* NameOf(NavCacheSource source) {
  switch (source) {
    case NavCacheSource::Read: return "Read";
    case NavCacheSource::Built: return "Built";
    case NavCacheSource::Stale: return "Stale";
    case NavCacheSource::Damaged: return "Damaged";
  }
  return "?";
}

std::uint64_t NavBuildKey(const NavMeshBuildInput& input) {
  Hasher h;
  h.Value(kNavBuildVersion);
  h.Value(DT_NAVMESH_VERSION);
  h.Value(input.floors.size());
  for (const NavTriangleMesh& mesh : input.floors) h.Mesh(mesh);
  h.Value(input.obstacleMeshes.size());
  for (const NavTriangleMesh& mesh : input.obstacleMeshes) h.Mesh(mesh);
  h.Value(input.obstacleBoxes.size());
  for (const NavBox& box : input.obstacleBoxes) {
    h.Value(box.center);
    h.Value(box.halfExtents);
    h.Value(box.yawDegrees);
  }
  h.Value(input.agent.radius);
  h.Value(input.agent.height);
  h.Value(input.agent.maxClimb);
  h.Value(input.agent.maxSlopeDegrees);
  h.Value(input.cellSize);
  h.Value(input.cellHeight);
  return h.value();
}

std::unique_ptr<NavMesh> BuildNavMeshCached(const NavMeshBuildInput& input, const std::string& file,
                                            std::string* error, NavCacheSource* source) {
  if (error) error->clear();
  const std::uint64_t key = NavBuildKey(input);
  NavCacheSource found = NavCacheSource::Built;
  std::unique_ptr<NavMesh> mesh = Read(file, key, &found);
  if (source) *source = found;
  if (mesh) return mesh;
  if (found == NavCacheSource::Damaged)
    Debug::Log("NavMesh: the cache file " + file + " is damaged; building the mesh again");
  mesh = NavMesh::Build(input, error);
  if (mesh) Write(file, key, mesh->ToBytes());
  return mesh;
}

}  // namespace tov
