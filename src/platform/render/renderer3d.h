#pragma once
// Draws the 3D world: a sky gradient, opaque meshes, soft blob shadows, then blended meshes
// back to front. Needs a current GL ES 3.0 context (a Window) for its whole life.
//
// Per frame: BeginFrame, any number of Draw, EndFrame. Draw only records the item: the
// mesh and material it points to must stay alive and unchanged until EndFrame.
//
// Opaque items that share a material and a 12 m square of the ground and have not changed
// (mesh, version, placement) for half a second are merged into one world-space mesh and
// drawn in one call: the level's floors and props. An item that moves, changes mesh or changes
// material takes its group back to one draw each until the group settles again.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/geometry/mesh.h"
#include "platform/render/material.h"
#include "platform/render/view_math.h"

namespace tov {

struct LightData {
  // The way the light travels (normalised when used). The default comes from high behind a
  // camera placed toward +x +z, so the faces it sees are lit, +x ones a little more.
  glm::vec3 direction{-0.45f, -0.8f, -0.3f};
  glm::vec3 color{1.0f};     // added on faces turned to the light, by cosine
  glm::vec3 ambient{0.45f};  // everywhere
};

struct FogData {
  glm::vec3 color{0.8f, 0.9f, 1.0f};
  float start = 0.0f;  // world units from the camera; end <= start turns fog off
  float end = 0.0f;
};

struct DrawItem {
  const Mesh* mesh = nullptr;
  glm::mat4 model{1.0f};  // local -> world
  const Material* material = nullptr;
  bool castsBlobShadow = false;
  float shadowRadius = 0.5f;   // world units
  float shadowGroundY = 0.0f;  // world height of the ground under the item
};

struct Renderer3DStats {
  int drawCalls = 0;  // including sky and shadows
  int itemsDrawn = 0;
  int itemsSkipped = 0;       // null mesh/material, empty or invalid mesh, degenerate transform
  int itemsCulled = 0;        // bounds wholly outside the camera's view: not sent to GL
  int staticBatches = 0;      // merged meshes of unchanging opaque items (before culling)
  int batchedItems = 0;       // items inside those; the ones in view also count in itemsDrawn
  int meshUploads = 0;        // meshes whose vertices went to the GPU this frame
  int bufferAllocations = 0;  // glBufferData calls: only when a mesh outgrew its buffers
  int blobShadows = 0;
  int cachedMeshes = 0;                 // GPU copies alive after the frame
  int sceneWidth = 0, sceneHeight = 0;  // pixels the scene was drawn at (see SetRenderScale)
};

// What a software rasteriser draws the scene at: it pays for every pixel, and a quarter of
// them keeps a match's frame within budget while the interface stays sharp.
inline constexpr float kSoftwareRenderScale = 0.5f;
inline constexpr float kMinRenderScale = 0.25f;

// The render scale for the GL renderer named `glRenderer`: `asked` when given (kept within
// kMinRenderScale..1), else kSoftwareRenderScale on SwiftShader (the browsers' software
// WebGL), else 1.
float ChooseRenderScale(std::string_view glRenderer, std::optional<float> asked);

class Renderer3D {
 public:
  // nullptr with `error` set when the shaders cannot be built.
  static std::unique_ptr<Renderer3D> Create(std::string* error);
  ~Renderer3D();
  Renderer3D(const Renderer3D&) = delete;
  Renderer3D& operator=(const Renderer3D&) = delete;

  // `viewportSize` in pixels (the window's drawable size); sky colours RGB 0..1.
  void BeginFrame(glm::ivec2 viewportSize, glm::vec3 skyTop, glm::vec3 skyBottom);
  void Draw(const DrawItem& item);
  void EndFrame(const CameraData& camera, const LightData& light, const FogData& fog);

  const Renderer3DStats& LastFrameStats() const;

  // Below 1 the scene is drawn into a target this fraction of the viewport's width and
  // height and stretched over the whole viewport; 1 (the default) draws straight into it.
  // Kept within kMinRenderScale..1.
  void SetRenderScale(float scale);
  float RenderScale() const;

 private:
  Renderer3D();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tov
