/*
 * Draws a frame of 3D items with one directional light, fog, a gradient sky and round floor
 * shadows. Draw only queues items; EndFrame does the GL work: it picks the render target, merges
 * groups of unchanging opaque items, culls and sorts, then draws opaque meshes, sky, shadows and
 * blended meshes in that order. Impl caches a GPU copy per mesh id, uploads it again when the
 * mesh's version changes and drops copies left idle. Below a render scale of 1 the scene goes to a
 * smaller texture, which is stretched over the window at the end.
 */
#include "platform/render/renderer3d.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "platform/core/log.h"
#include "platform/render/detail/gl.h"

namespace tov {
namespace {

// Hands on the world position for the fog distance. The transformed normal need not have unit
// length, so the fragment shader normalises it.
const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vColor = aColor;
  vUv = aUv;
  gl_Position = uViewProj * world;
}
)";

// Built twice, with TEXTURED 0 and 1: a software rasteriser runs both sides of a uniform
// branch for every pixel, so an untextured surface would still pay for the texture fetch.
const char* kMeshFragment = R"(precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
uniform vec4 uColor;
uniform bool uUnlit;
#if TEXTURED
uniform sampler2D uTexture;
#endif
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
  vec4 base = uColor * vColor;
#if TEXTURED
  base *= texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
#endif
  vec3 rgb = base.rgb;
  if (!uUnlit) {
    float lambert = max(dot(normalize(vNormal), -uLightDir), 0.0);
    rgb *= uAmbient + uLightColor * lambert;
  }
  if (uFogRange.y > uFogRange.x) {
    float f = clamp((distance(vWorld, uCameraPos) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    rgb = mix(rgb, uFogColor, f);
  }
  fragColor = vec4(rgb, base.a);
}
)";

// Three vertices without a vertex buffer make one triangle over the whole screen: gl_VertexID 0, 1
// and 2 give (-1, -1), (3, -1) and (-1, 3). The parts beyond the screen are clipped away.
const char* kSkyVertex = R"(#version 300 es
out float vHeight;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vHeight = p.y * 0.5 + 0.5;
  gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: only where nothing else was drawn
}
)";

// vHeight is 0 at the bottom edge of the screen and 1 at the top, so the gradient follows the
// screen and not the camera's tilt.
const char* kSkyFragment = R"(#version 300 es
precision mediump float;
in float vHeight;
uniform vec3 uTop;
uniform vec3 uBottom;
out vec4 fragColor;
void main() {
  fragColor = vec4(mix(uBottom, uTop, smoothstep(0.0, 1.0, clamp(vHeight, 0.0, 1.0))), 1.0);
}
)";

const char* kShadowVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aLocal;
uniform mat4 uViewProj;
out vec2 vLocal;
out vec3 vWorld;
void main() {
  vLocal = aLocal;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Alpha is 0.45 out to 0.3 of the radius and falls to 0 at the rim, so the quad's corners, where r
// is above 1, are discarded. Fog lowers the alpha instead of tinting the colour, so a distant
// shadow fades out.
const char* kShadowFragment = R"(#version 300 es
precision mediump float;
in vec2 vLocal;
in vec3 vWorld;
uniform vec3 uCameraPos;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
  float r = length(vLocal);
  float a = 0.45 * (1.0 - smoothstep(0.3, 1.0, r));
  if (uFogRange.y > uFogRange.x) {
    a *= 1.0 - clamp((distance(vWorld, uCameraPos) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
  }
  if (a <= 0.0) discard;
  fragColor = vec4(0.05, 0.06, 0.12, a);
}
)";

// The scaled scene stretched over the window. A drawn triangle rather than a framebuffer
// blit: SwiftShader's scaling blit costs more than the scene it saves.
const char* kPresentVertex = R"(#version 300 es
out vec2 vUv;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* kPresentFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uScene;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uScene, vUv).rgb, 1.0); }
)";

struct GpuVertex {
  float position[3];
  float normal[3];
  float color[4];
  float uv[2];
};

struct ShadowVertex {
  float position[3];
  float local[2];
};

// GPU copy of one mesh, stored in `meshes` under the mesh id. `drawable` keeps the outcome for
// `version`, so a mesh that failed validation is neither checked nor logged again until it
// changes.
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  std::size_t vertexBytes = 0, indexBytes = 0;  // buffer capacities
  std::uint64_t version = 0;
  GLsizei indexCount = 0;
  bool drawable = false;
  std::uint64_t lastUsed = 0;
};

struct Uniforms {
  GLint model, viewProj, normalMatrix, color, unlit, texture, lightDir, lightColor, ambient,
      cameraPos, fogColor, fogRange;
};

struct MeshProgram {
  GLuint id = 0;
  Uniforms u{};
};

// Idle means strictly more than this: a mesh last used on frame 100 is kept on frame 400 and
// dropped on frame 401.
constexpr std::uint64_t kMaxIdleFrames = 300;
// Frames a group's opaque items must stay as they are before they are merged.
constexpr int kSettleFrames = 30;
// Groups are per material and per square of the ground this wide (world units), so a merged
// mesh is still left out when its part of the level is out of view.
constexpr float kBatchCell = 12.0f;
// Meshes larger than this draw alone: a merged copy of a detailed prop costs more memory
// (on the CPU, in the upload scratch and in the driver) than its one draw call costs time.
constexpr std::size_t kMaxMergedVertices = 256;

struct BatchKey {
  const Material* material = nullptr;
  int cellX = 0, cellZ = 0;
  bool operator==(const BatchKey&) const = default;
};

struct BatchKeyHash {
  std::size_t operator()(const BatchKey& k) const {
    const std::size_t h = std::hash<const Material*>()(k.material);
    // Each cell number goes through uint32_t first: widening a negative cellZ straight to 64 bits
    // would set the upper half and overwrite cellX.
    const auto cell = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.cellX)) << 32) |
                      static_cast<std::uint32_t>(k.cellZ);
    return h ^ (std::hash<std::uint64_t>()(cell) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
  }
};

// One opaque item as a static batch remembers it.
struct BatchEntry {
  std::uint64_t meshId = 0, meshVersion = 0;
  glm::mat4 model{1.0f};
  bool operator==(const BatchEntry&) const = default;
};

// The opaque items of one material in one cell, merged once they stop changing.
struct StaticBatch {
  std::vector<BatchEntry> entries, seen;  // as merged; as submitted this frame
  std::vector<std::size_t> members;       // this frame's item indices
  int stableFrames = 0;
  bool merged = false;  // `mesh` holds `entries`
  Mesh mesh;            // world space
  std::uint64_t lastSeen = 0;
};

// The six planes of a view volume, each as (normal, offset) with the inside positive.
struct Frustum {
  glm::vec4 planes[6];

  explicit Frustum(const glm::mat4& viewProj) {
    // glm stores columns, so the transpose makes the rows available. A point is inside when -w <=
    // x <= w, and likewise for y and z, which is the same as row 3 plus or minus row 0, 1 or 2
    // giving no negative value.
    const glm::mat4 t = glm::transpose(viewProj);
    for (int axis = 0; axis < 3; ++axis) {
      planes[axis * 2] = t[3] + t[axis];
      planes[axis * 2 + 1] = t[3] - t[axis];
    }
  }

  // False only when the box (world centre and half extents) is wholly outside one plane.
  // NaNs compare false, so a broken transform is never culled here.
  bool MayShow(glm::vec3 centre, glm::vec3 half) const {
    for (const glm::vec4& p : planes) {
      const glm::vec3 n(p);
      // The last term is the box's reach along the normal. With n = (1, 0, 0), p.w = 5, a centre
      // at x = -6 and a half width of 2, the sum is -6 + 5 + 2 = 1, so the box still pokes in. The
      // planes need no normalising, since only the sign matters.
      if (glm::dot(n, centre) + p.w + glm::dot(glm::abs(n), half) < 0.0f) return false;
    }
    return true;
  }
};

}  // namespace

// Holds the GL objects, the caches and the frame's queued items. The scratch vectors are members
// so that their memory is reused from frame to frame; each is cleared or resized before use.
struct Renderer3D::Impl {
  // [0] plain, [1] textured.
  MeshProgram meshPrograms[2];
  // DrawMesh skips glUseProgram when this already matches, so it must go back to null whenever
  // other code has bound a program.
  const MeshProgram* current = nullptr;  // in use while meshes are drawn
  GLuint skyProgram = 0, shadowProgram = 0, presentProgram = 0;
  GLint presentScene = -1;
  GLint skyTop = -1, skyBottom = -1;
  GLint shadowViewProj = -1, shadowCameraPos = -1, shadowFogRange = -1;
  // Bound for the full-screen triangles, which read no attributes, so that attribute setup made
  // elsewhere plays no part in them.
  GLuint emptyVao = 0;
  GLuint shadowVao = 0, shadowVbo = 0, shadowIbo = 0;
  std::size_t shadowVboBytes = 0, shadowIboBytes = 0;

  std::unordered_map<std::uint64_t, GpuMesh> meshes;
  detail::TextureCache textures;
  std::uint64_t frame = 0;

  glm::ivec2 viewport{1, 1};
  glm::vec3 skyTopColor{0.5f, 0.75f, 1.0f}, skyBottomColor{0.85f, 0.93f, 1.0f};
  std::vector<DrawItem> items;
  std::unordered_map<BatchKey, StaticBatch, BatchKeyHash> batches;
  std::vector<std::uint8_t> inBatch;  // per item: drawn through its material's batch
  std::vector<int> batchSizes;        // per item: how many items a batch item stands for
  std::vector<std::pair<float, std::size_t>> opaqueOrder, blendedOrder;
  std::vector<GpuVertex> vertexScratch;
  std::vector<std::uint32_t> indexScratch;
  std::vector<ShadowVertex> shadowVertices;
  std::vector<std::uint16_t> shadowIndices;
  Renderer3DStats stats;
  bool inFrame = false;

  float renderScale = 1.0f;
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;  // the scaled target, made on first use
  glm::ivec2 sceneFboSize{0, 0};

  ~Impl() {
    ReleaseSceneTarget();
    for (auto& [id, gpu] : meshes) Release(gpu);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteVertexArrays(1, &shadowVao);
    glDeleteBuffers(1, &shadowVbo);
    glDeleteBuffers(1, &shadowIbo);
    for (MeshProgram& p : meshPrograms) glDeleteProgram(p.id);
    glDeleteProgram(skyProgram);
    glDeleteProgram(shadowProgram);
    glDeleteProgram(presentProgram);
  }

  void ReleaseSceneTarget() {
    glDeleteFramebuffers(1, &sceneFbo);
    glDeleteTextures(1, &sceneColor);
    glDeleteRenderbuffers(1, &sceneDepth);
    sceneFbo = sceneColor = sceneDepth = 0;
    sceneFboSize = {0, 0};
  }

  // Binds where this frame's scene is drawn and returns its size: the window itself, or at
  // a render scale below 1 the scaled target (remade when the viewport changed size).
  glm::ivec2 BindSceneTarget() {
    // A viewport of 1280 by 720 at scale 0.5 gives 640 by 360. The minimum of 1 keeps a tiny
    // window from asking for an empty texture.
    const glm::ivec2 size =
        glm::max(glm::ivec2(glm::round(glm::vec2(viewport) * renderScale)), glm::ivec2(1));
    // Rounding can give a very small window its full size even below scale 1; drawing directly
    // then saves the stretch.
    if (renderScale >= 1.0f || size == viewport) {
      if (sceneFbo) ReleaseSceneTarget();
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return viewport;
    }
    if (size != sceneFboSize) {
      ReleaseSceneTarget();
      glGenFramebuffers(1, &sceneFbo);
      glGenTextures(1, &sceneColor);
      glGenRenderbuffers(1, &sceneDepth);
      glBindTexture(GL_TEXTURE_2D, sceneColor);
      glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, size.x, size.y);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glBindTexture(GL_TEXTURE_2D, 0);
      glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
      glBindRenderbuffer(GL_RENDERBUFFER, 0);
      glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Debug::Log("Renderer3D: no scaled scene target on this GL; drawing at full size");
        ReleaseSceneTarget();
        // Stops the attempt and the log line from repeating every frame, until SetRenderScale asks
        // again. RenderScale then reports the scale that is really in use.
        renderScale = 1.0f;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return viewport;
      }
      sceneFboSize = size;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    return size;
  }

  // The scaled scene stretched over the window, smoothly. Its depth is not needed after
  // the scene (nothing drawn later tests against it), so the GL may drop it.
  void PresentSceneTarget() {
    if (!sceneFbo) return;
    const GLenum depth = GL_DEPTH_ATTACHMENT;
    // Acts on the bound framebuffer, so it has to come before the window is bound.
    glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &depth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, viewport.x, viewport.y);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(presentProgram);
    glUniform1i(presentScene, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    // Unbound, so a later draw into the target can never sample it at the same time.
    glBindTexture(GL_TEXTURE_2D, 0);
    ++stats.drawCalls;
  }

  static void Release(GpuMesh& gpu) {
    glDeleteVertexArrays(1, &gpu.vao);
    glDeleteBuffers(1, &gpu.vbo);
    glDeleteBuffers(1, &gpu.ibo);
  }

  // Writes `bytes` into `buffer`, reallocating only when it is too small.
  void Fill(GLenum target, GLuint buffer, std::size_t& capacity, const void* data,
            std::size_t bytes, GLenum usage) {
    // An element buffer binding belongs to the bound vertex array, so callers bind the right array
    // before filling an index buffer; otherwise another mesh's array would be pointed at these
    // indices.
    glBindBuffer(target, buffer);
    // Capacity does not shrink: a buffer of 1000 bytes given 400 is overwritten only at its start
    // and keeps old data behind that, so the draw count must come from the new data.
    if (bytes > capacity) {
      glBufferData(target, static_cast<GLsizeiptr>(bytes), data, usage);
      capacity = bytes;
      ++stats.bufferAllocations;
    } else if (bytes > 0) {
      glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    }
  }

  // The GPU copy of `mesh`, uploaded when its version changed; nullptr when not drawable.
  const GpuMesh* Prepare(const Mesh& mesh) {
    auto [it, inserted] = meshes.try_emplace(mesh.Id());
    GpuMesh& gpu = it->second;
    gpu.lastUsed = frame;
    if (inserted) {
      glGenVertexArrays(1, &gpu.vao);
      glGenBuffers(1, &gpu.vbo);
      glGenBuffers(1, &gpu.ibo);
      // The vertex array records the attribute pointers and the index buffer once, here. Later
      // uploads keep the same buffer names, even when they reallocate, so this setup stays valid.
      glBindVertexArray(gpu.vao);
      glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
      const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(GpuVertex, position)));
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(GpuVertex, normal)));
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(GpuVertex, color)));
      glEnableVertexAttribArray(3);
      glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(GpuVertex, uv)));
      glBindVertexArray(0);
    }
    if (gpu.version == mesh.Version()) return gpu.drawable ? &gpu : nullptr;
    // Stored before validation, so a bad mesh is reported once per version and not once per frame.
    gpu.version = mesh.Version();

    const std::string problem = mesh.Validate();
    if (!problem.empty()) {
      Debug::Log("Renderer3D: mesh '" + mesh.name + "' not drawn: " + problem);
      gpu.drawable = false;
      return nullptr;
    }
    const auto& vertices = mesh.Vertices();
    const auto& normals = mesh.Normals();
    const auto& colors = mesh.Colors();
    const auto& uvs = mesh.Uvs();
    // A missing array is replaced by a default: normals point up, colours are white and UVs zero.
    // The others are read without a bounds check, so each must be as long as the vertex array.
    vertexScratch.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      GpuVertex& v = vertexScratch[i];
      const glm::vec3 n = normals.empty() ? glm::vec3(0, 1, 0) : normals[i];
      const glm::vec4 c = colors.empty() ? glm::vec4(1.0f) : colors[i];
      const glm::vec2 t = uvs.empty() ? glm::vec2(0.0f) : uvs[i];
      v = {{vertices[i].x, vertices[i].y, vertices[i].z},
           {n.x, n.y, n.z},
           {c.r, c.g, c.b, c.a},
           {t.x, t.y}};
    }
    const auto& triangles = mesh.Triangles();
    indexScratch.assign(triangles.begin(), triangles.end());
    glBindVertexArray(gpu.vao);
    Fill(GL_ARRAY_BUFFER, gpu.vbo, gpu.vertexBytes, vertexScratch.data(),
         vertexScratch.size() * sizeof(GpuVertex), GL_DYNAMIC_DRAW);
    Fill(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo, gpu.indexBytes, indexScratch.data(),
         indexScratch.size() * sizeof(std::uint32_t), GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
    gpu.indexCount = static_cast<GLsizei>(indexScratch.size());
    gpu.drawable = gpu.indexCount > 0;
    ++stats.meshUploads;
    return gpu.drawable ? &gpu : nullptr;
  }

  // Groups this frame's opaque items by material and decides which groups draw merged:
  // those appended to `items` as one world-space item each, their members flagged.
  void GroupStaticItems() {
    // Drops groups that have not been submitted to for a while. No queued item points at a batch
    // mesh yet, as the merged ones are added further down.
    for (auto it = batches.begin(); it != batches.end();) {
      if (frame - it->second.lastSeen > kMaxIdleFrames) {
        it = batches.erase(it);
        continue;
      }
      it->second.seen.clear();
      it->second.members.clear();
      ++it;
    }
    const std::size_t submitted = items.size();
    inBatch.assign(submitted, 0);
    batchSizes.assign(submitted, 1);
    for (std::size_t i = 0; i < submitted; ++i) {
      const DrawItem& item = items[i];
      // Blended items stay single, since each must be sorted by its own distance.
      if (!item.mesh || !item.material || item.material->IsBlended() ||
          item.mesh->Vertices().size() > kMaxMergedVertices)
        continue;
      // The cell of the item's origin; a broken transform lands in some cell and is left
      // out of the merged mesh like it is left out of single draws.
      const glm::vec3 origin(item.model[3]);
      const auto cellOf = [](float v) {
        // Uses floor and not truncation, so cells are equally wide on both sides of zero: -0.5
        // falls in cell -1 and 25 in cell 2. The clamp keeps the cast to int in range.
        const float c = std::floor(v / kBatchCell);
        return std::isfinite(c) ? static_cast<int>(std::clamp(c, -1e6f, 1e6f)) : 0;
      };
      StaticBatch& b = batches[{item.material, cellOf(origin.x), cellOf(origin.z)}];
      b.lastSeen = frame;
      // The order of the Draw calls counts: the same items submitted in another order differ from
      // `entries` and restart the wait.
      b.seen.push_back({item.mesh->Id(), item.mesh->Version(), item.model});
      b.members.push_back(i);
    }
    for (auto& [key, b] : batches) {
      // A group remembered from earlier but not submitted this frame has nothing to draw. Its
      // merged mesh stays, ready for when the same items return.
      if (b.lastSeen != frame) continue;
      if (b.seen != b.entries) {
        // Makes this frame's list the new reference; the old one, now in `seen`, is cleared at the
        // next grouping. The members' flags stay 0, so they draw singly meanwhile.
        b.entries.swap(b.seen);
        b.stableFrames = 0;
        b.merged = false;
        continue;
      }
      // A group first seen on frame 1 and submitted unchanged after that counts 1 on frame 2 and
      // merges on frame 31. A group of one does not count, as merging it would save no draw call.
      if (b.members.size() < 2 || ++b.stableFrames < kSettleFrames) continue;
      if (!b.merged) Merge(b);
      b.merged = true;
      for (std::size_t i : b.members) inBatch[i] = 1;
      // The model is left at its default because Merge writes the vertices in world space.
      DrawItem merged;
      // Points into `batches`. An unordered_map keeps its elements in place when it grows, and
      // batches are erased only at the start of the next grouping, by which time EndFrame has
      // cleared `items`.
      merged.mesh = &b.mesh;
      merged.material = key.material;
      items.push_back(merged);
      batchSizes.push_back(static_cast<int>(b.members.size()));
      // Keeps inBatch as long as `items` and marks the merged item as one to be drawn itself.
      inBatch.push_back(0);
      ++stats.staticBatches;
      stats.batchedItems += static_cast<int>(b.members.size());
    }
  }

  // Bakes the members' placements into one mesh; what would not be drawn alone is left out.
  void Merge(StaticBatch& b) {
    std::vector<glm::vec3> vertices, normals;
    std::vector<glm::vec4> colors;
    std::vector<glm::vec2> uvs;
    std::vector<int> triangles;
    std::size_t vertexCount = 0, indexCount = 0;
    for (std::size_t i : b.members) {
      vertexCount += items[i].mesh->Vertices().size();
      indexCount += items[i].mesh->Triangles().size();
    }
    vertices.reserve(vertexCount);
    normals.reserve(vertexCount);
    colors.reserve(vertexCount);
    uvs.reserve(vertexCount);
    triangles.reserve(indexCount);
    for (std::size_t i : b.members) {
      const DrawItem& item = items[i];
      const Mesh& mesh = *item.mesh;
      const glm::mat3 linear(item.model);
      const float det = glm::determinant(linear);
      // Written as a negated test so that a NaN determinant is rejected too. With a determinant
      // near 0 there is no usable inverse for the normals. DrawMesh applies the same limit, so
      // single and merged draws agree.
      if (!(std::abs(det) > 1e-12f) || !mesh.Validate().empty()) continue;
      // The inverse transpose keeps normals perpendicular under uneven scaling. With a scale of
      // (2, 1, 1), normal (1, 1, 0) becomes (0.5, 1, 0), still at right angles to the surface
      // direction (1, -1, 0), now (2, -1, 0).
      const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
      // This member's indices start after the vertices already collected: with 24 in place, its
      // index 3 becomes 27.
      const int base = static_cast<int>(vertices.size());
      const auto& v = mesh.Vertices();
      for (std::size_t k = 0; k < v.size(); ++k) {
        vertices.push_back(glm::vec3(item.model * glm::vec4(v[k], 1.0f)));
        normals.push_back(normalMatrix *
                          (mesh.Normals().empty() ? glm::vec3(0, 1, 0) : mesh.Normals()[k]));
        colors.push_back(mesh.Colors().empty() ? glm::vec4(1.0f) : mesh.Colors()[k]);
        uvs.push_back(mesh.Uvs().empty() ? glm::vec2(0.0f) : mesh.Uvs()[k]);
      }
      // A mirroring placement turns the winding; baked in, the faces must be turned back.
      const auto& t = mesh.Triangles();
      for (std::size_t k = 0; k + 2 < t.size(); k += 3) {
        triangles.push_back(base + t[k]);
        triangles.push_back(base + (det > 0 ? t[k + 1] : t[k + 2]));
        triangles.push_back(base + (det > 0 ? t[k + 2] : t[k + 1]));
      }
    }
    b.mesh.Clear();
    b.mesh.name = "static batch";
    b.mesh.SetVertices(vertices);
    b.mesh.SetNormals(normals);
    b.mesh.SetColors(colors);
    b.mesh.SetUvs(uvs);
    b.mesh.SetTriangles(triangles);
  }

  // Draws one item, single or merged; `represents` only feeds the count of items drawn. EndFrame
  // must already have set the per-frame uniforms and left out items without a mesh or material.
  void DrawMesh(const DrawItem& item, int represents = 1) {
    const glm::mat3 linear(item.model);
    const float det = glm::determinant(linear);
    if (!(std::abs(det) > 1e-12f)) {
      ++stats.itemsSkipped;
      return;
    }
    const GpuMesh* gpu = Prepare(*item.mesh);
    if (!gpu) {
      ++stats.itemsSkipped;
      return;
    }
    const Material& material = *item.material;
    // Our view mirrors z, so front faces reach the rasteriser clockwise; a mirroring model
    // matrix turns them back.
    glFrontFace(det > 0 ? GL_CW : GL_CCW);
    const MeshProgram& program = meshPrograms[material.texture ? 1 : 0];
    if (current != &program) {
      glUseProgram(program.id);
      current = &program;
    }
    const Uniforms& u = program.u;
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
    glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(item.model));
    glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    glUniform4fv(u.color, 1, glm::value_ptr(material.color));
    glUniform1i(u.unlit, material.unlit ? 1 : 0);
    if (material.texture) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, textures.Get(*material.texture, frame));
    }
    glBindVertexArray(gpu->vao);
    glDrawElements(GL_TRIANGLES, gpu->indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    stats.itemsDrawn += represents;
  }

  void DrawShadows(const glm::mat4& viewProj, const CameraData& camera, const FogData& fog) {
    shadowVertices.clear();
    shadowIndices.clear();
    // Walks all queued items and not the sorted lists, so an object that was culled or merged into
    // a batch still gets its shadow.
    for (const DrawItem& item : items) {
      if (!item.castsBlobShadow || item.shadowRadius <= 0.0f || !item.mesh || !item.material)
        continue;
      // Keeps the indices within 16 bits: the last shadow accepted brings the count to 65532
      // vertices, which is 16383 shadows, and further ones are left out.
      if (shadowVertices.size() + 4 > 65535) break;
      const glm::vec3 centre =
          glm::vec3(item.model * glm::vec4(item.mesh->GetBounds().Center(), 1));
      const float r = item.shadowRadius;
      const float y = item.shadowGroundY;
      const auto base = static_cast<std::uint16_t>(shadowVertices.size());
      shadowVertices.push_back({{centre.x - r, y, centre.z - r}, {-1, -1}});
      shadowVertices.push_back({{centre.x - r, y, centre.z + r}, {-1, 1}});
      shadowVertices.push_back({{centre.x + r, y, centre.z + r}, {1, 1}});
      shadowVertices.push_back({{centre.x + r, y, centre.z - r}, {1, -1}});
      for (int k : {0, 1, 2, 0, 2, 3})
        shadowIndices.push_back(static_cast<std::uint16_t>(base + k));
      ++stats.blobShadows;
    }
    if (shadowIndices.empty()) return;
    glUseProgram(shadowProgram);
    glUniformMatrix4fv(shadowViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(shadowCameraPos, 1, glm::value_ptr(camera.position));
    glUniform2f(shadowFogRange, fog.start, fog.end);
    glBindVertexArray(shadowVao);
    Fill(GL_ARRAY_BUFFER, shadowVbo, shadowVboBytes, shadowVertices.data(),
         shadowVertices.size() * sizeof(ShadowVertex), GL_STREAM_DRAW);
    Fill(GL_ELEMENT_ARRAY_BUFFER, shadowIbo, shadowIboBytes, shadowIndices.data(),
         shadowIndices.size() * sizeof(std::uint16_t), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(shadowIndices.size()), GL_UNSIGNED_SHORT,
                   nullptr);
    glBindVertexArray(0);
    ++stats.drawCalls;
  }
};

Renderer3D::Renderer3D() : impl_(std::make_unique<Impl>()) {}
Renderer3D::~Renderer3D() = default;

// Builds the programs in a chain, each step only if the one before worked. A presentProgram of 0
// therefore means that some step failed, and `why` holds the reason of that step.
std::unique_ptr<Renderer3D> Renderer3D::Create(std::string* error) {
  std::unique_ptr<Renderer3D> r(new Renderer3D());
  Impl& m = *r->impl_;
  std::string why;
  for (int textured = 0; textured < 2 && why.empty(); ++textured) {
    const std::string fragment = std::string("#version 300 es\n#define TEXTURED ") +
                                 (textured ? "1" : "0") + "\n" + kMeshFragment;
    MeshProgram& program = m.meshPrograms[textured];
    program.id = detail::BuildProgram(kMeshVertex, fragment.c_str(), &why);
    const GLuint p = program.id;
    // The values follow the order of the fields in Uniforms, so both must change together.
    program.u = {glGetUniformLocation(p, "uModel"),        glGetUniformLocation(p, "uViewProj"),
                 glGetUniformLocation(p, "uNormalMatrix"), glGetUniformLocation(p, "uColor"),
                 glGetUniformLocation(p, "uUnlit"),        glGetUniformLocation(p, "uTexture"),
                 glGetUniformLocation(p, "uLightDir"),     glGetUniformLocation(p, "uLightColor"),
                 glGetUniformLocation(p, "uAmbient"),      glGetUniformLocation(p, "uCameraPos"),
                 glGetUniformLocation(p, "uFogColor"),     glGetUniformLocation(p, "uFogRange")};
  }
  if (m.meshPrograms[1].id) m.skyProgram = detail::BuildProgram(kSkyVertex, kSkyFragment, &why);
  if (m.skyProgram) m.shadowProgram = detail::BuildProgram(kShadowVertex, kShadowFragment, &why);
  if (m.shadowProgram)
    m.presentProgram = detail::BuildProgram(kPresentVertex, kPresentFragment, &why);
  if (!m.presentProgram) {
    Debug::Log("Renderer3D: " + why);
    if (error) *error = why;
    return nullptr;
  }
  m.skyTop = glGetUniformLocation(m.skyProgram, "uTop");
  m.skyBottom = glGetUniformLocation(m.skyProgram, "uBottom");
  m.shadowViewProj = glGetUniformLocation(m.shadowProgram, "uViewProj");
  m.shadowCameraPos = glGetUniformLocation(m.shadowProgram, "uCameraPos");
  m.shadowFogRange = glGetUniformLocation(m.shadowProgram, "uFogRange");
  m.presentScene = glGetUniformLocation(m.presentProgram, "uScene");
  glGenVertexArrays(1, &m.emptyVao);
  glGenVertexArrays(1, &m.shadowVao);
  glGenBuffers(1, &m.shadowVbo);
  glGenBuffers(1, &m.shadowIbo);
  glBindVertexArray(m.shadowVao);
  glBindBuffer(GL_ARRAY_BUFFER, m.shadowVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.shadowIbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ShadowVertex),
                        reinterpret_cast<const void*>(offsetof(ShadowVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ShadowVertex),
                        reinterpret_cast<const void*>(offsetof(ShadowVertex, local)));
  glBindVertexArray(0);
  return r;
}

void Renderer3D::BeginFrame(glm::ivec2 viewportSize, glm::vec3 skyTop, glm::vec3 skyBottom) {
  Impl& m = *impl_;
  if (m.inFrame) Debug::Log("Renderer3D: BeginFrame without EndFrame; earlier items dropped");
  m.inFrame = true;
  m.items.clear();
  m.viewport = glm::max(viewportSize, glm::ivec2(1));
  m.skyTopColor = skyTop;
  m.skyBottomColor = skyBottom;
}

// Copies the item, but the mesh and material it points at are first read in EndFrame, so they must
// stay alive until then.
void Renderer3D::Draw(const DrawItem& item) { impl_->items.push_back(item); }

// The order of the steps matters: grouping appends to `items` before the sort lists are built, and
// the opaque pass fills the depth buffer that the sky, shadows and blended meshes are tested
// against.
void Renderer3D::EndFrame(const CameraData& camera, const LightData& light, const FogData& fog) {
  Impl& m = *impl_;
  m.inFrame = false;
  ++m.frame;
  m.stats = Renderer3DStats{};

  const glm::ivec2 target = m.BindSceneTarget();
  m.stats.sceneWidth = target.x;
  m.stats.sceneHeight = target.y;
  glViewport(0, 0, target.x, target.y);
  // glClear obeys the scissor test and the write masks, so these are reset first; otherwise parts
  // of the target could keep old colour or depth.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(m.skyBottomColor.r, m.skyBottomColor.g, m.skyBottomColor.b, 1.0f);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glDisable(GL_BLEND);
  // Sort: opaque front to back (less overdraw), blended back to front; queue first.
  m.opaqueOrder.clear();
  m.blendedOrder.clear();
  const glm::mat4 viewProj = camera.proj * camera.view;
  const Frustum frustum(viewProj);
  m.GroupStaticItems();
  for (std::size_t i = 0; i < m.items.size(); ++i) {
    const DrawItem& item = m.items[i];
    if (m.inBatch[i]) continue;
    if (!item.mesh || !item.material) {
      ++m.stats.itemsSkipped;
      continue;
    }
    const Bounds bounds = item.mesh->GetBounds();
    const glm::vec3 centre = glm::vec3(item.model * glm::vec4(bounds.Center(), 1));
    const glm::mat3 linear(item.model);
    // Half extents of the upright box around the transformed bounds: a box of size 2 turned by 45
    // degrees about y gets 0.707 + 0.707 = 1.41 in x and z and keeps 1 in y.
    const glm::vec3 half = glm::abs(linear[0]) * (bounds.Size().x * 0.5f) +
                           glm::abs(linear[1]) * (bounds.Size().y * 0.5f) +
                           glm::abs(linear[2]) * (bounds.Size().z * 0.5f);
    if (!frustum.MayShow(centre, half)) {
      ++m.stats.itemsCulled;
      continue;
    }
    const float d = glm::distance(centre, camera.position);
    // A broken transform gives no distance; it sorts last instead of breaking the order.
    const float key = std::isnan(d) ? std::numeric_limits<float>::infinity() : d;
    (item.material->IsBlended() ? m.blendedOrder : m.opaqueOrder).emplace_back(key, i);
  }
  // Ties keep the order of the Draw calls. A plain sort with the index as the last key gives
  // what a stable sort would, without the buffer a stable sort allocates every frame.
  const auto queueOf = [&](std::size_t i) { return m.items[i].material->renderQueue; };
  // A lower renderQueue draws first whatever the distance: queue 1 at 50 units comes before queue
  // 2 at 5 units.
  std::sort(m.opaqueOrder.begin(), m.opaqueOrder.end(), [&](const auto& a, const auto& b) {
    if (queueOf(a.second) != queueOf(b.second)) return queueOf(a.second) < queueOf(b.second);
    if (a.first != b.first) return a.first < b.first;
    return a.second < b.second;
  });
  std::sort(m.blendedOrder.begin(), m.blendedOrder.end(), [&](const auto& a, const auto& b) {
    if (queueOf(a.second) != queueOf(b.second)) return queueOf(a.second) < queueOf(b.second);
    if (a.first != b.first) return a.first > b.first;
    return a.second < b.second;
  });

  // The shader uses the negated direction as it is, so it must have unit length here. A direction
  // of almost no length cannot be normalised and is replaced by straight down.
  const glm::vec3 lightDir =
      glm::length(light.direction) > 1e-6f ? glm::normalize(light.direction) : glm::vec3(0, -1, 0);
  // Uniform values belong to a program, so the per-frame ones are set on both, and DrawMesh then
  // sets only what differs per item.
  for (const MeshProgram& program : m.meshPrograms) {
    const Uniforms& u = program.u;
    glUseProgram(program.id);
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(u.lightDir, 1, glm::value_ptr(lightDir));
    glUniform3fv(u.lightColor, 1, glm::value_ptr(light.color));
    glUniform3fv(u.ambient, 1, glm::value_ptr(light.ambient));
    glUniform3fv(u.cameraPos, 1, glm::value_ptr(camera.position));
    glUniform3fv(u.fogColor, 1, glm::value_ptr(fog.color));
    glUniform2f(u.fogRange, fog.start, fog.end);
    // The plain program declares no sampler, so its location is -1. Unit 0 is where DrawMesh binds
    // textures.
    if (u.texture >= 0) glUniform1i(u.texture, 0);
  }
  m.current = nullptr;

  glEnable(GL_DEPTH_TEST);
  // Less or equal, because the sky lies at depth 1.0, the same value the buffer was cleared to.
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  for (const auto& [d, i] : m.opaqueOrder) m.DrawMesh(m.items[i], m.batchSizes[i]);

  // The sky after the opaque geometry, on the far plane, so it is shaded only where it shows.
  glDepthMask(GL_FALSE);
  // DrawMesh leaves glFrontFace as its last item needed it, so with culling on the sky triangle
  // could vanish.
  glDisable(GL_CULL_FACE);
  glUseProgram(m.skyProgram);
  glUniform3fv(m.skyTop, 1, glm::value_ptr(m.skyTopColor));
  glUniform3fv(m.skyBottom, 1, glm::value_ptr(m.skyBottomColor));
  glBindVertexArray(m.emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++m.stats.drawCalls;

  // Shadows and blended geometry lie on or over surfaces already drawn: blend, keep depth,
  // and pull them slightly toward the camera so decals on the floor win the depth test.
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -1.0f);
  glDisable(GL_CULL_FACE);
  m.DrawShadows(viewProj, camera, fog);

  m.current = nullptr;
  glEnable(GL_CULL_FACE);
  for (const auto& [d, i] : m.blendedOrder) m.DrawMesh(m.items[i]);

  // PresentSceneTarget switches off only the depth test itself and relies on blending and culling
  // being off by now.
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
  m.PresentSceneTarget();
  glViewport(0, 0, m.viewport.x, m.viewport.y);

  // Runs after all drawing, when no pointer returned by Prepare is in use. The GL objects are
  // freed before the entry holding their names goes.
  for (auto it = m.meshes.begin(); it != m.meshes.end();) {
    if (m.frame - it->second.lastUsed > kMaxIdleFrames) {
      Impl::Release(it->second);
      it = m.meshes.erase(it);
    } else {
      ++it;
    }
  }
  m.textures.Evict(m.frame, kMaxIdleFrames);
  m.stats.cachedMeshes = static_cast<int>(m.meshes.size());
  // Drops the pointers to the callers' meshes and to batch meshes, so none is carried into the
  // next frame.
  m.items.clear();
}

const Renderer3DStats& Renderer3D::LastFrameStats() const { return impl_->stats; }

namespace {

float KeptScale(float scale) {
  return std::isfinite(scale) ? std::clamp(scale, kMinRenderScale, 1.0f) : 1.0f;
}

}  // namespace

// Takes effect at the next EndFrame, which then builds, resizes or frees the scaled target.
void Renderer3D::SetRenderScale(float scale) { impl_->renderScale = KeptScale(scale); }

// May differ from the value last set, which is clamped and which BindSceneTarget replaces with 1
// when the scaled target cannot be made.
float Renderer3D::RenderScale() const { return impl_->renderScale; }

// A scale asked for wins over the choice by renderer name. SwiftShader rasterises on the CPU,
// where drawing fewer pixels saves the most time.
float ChooseRenderScale(std::string_view glRenderer, std::optional<float> asked) {
  if (asked) return KeptScale(*asked);
  return glRenderer.find("SwiftShader") != std::string_view::npos ? kSoftwareRenderScale : 1.0f;
}

}  // namespace tov
