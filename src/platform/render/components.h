#pragma once
// The rendering components: a renderer of the object's MeshFilter with shared and own
// materials, the camera and the light, and the graphics hub that draws them once a window
// exists.
// Headless, the same objects hold the same data and nothing is drawn.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/geometry/mesh_filter.h"
#include "platform/render/image.h"
#include "platform/render/material.h"
#include "platform/render/view_math.h"

namespace tov {

class Window;
class Renderer3D;
class Renderer2D;

// Renderers, cameras and the light keep themselves in registries while enabled, so a frame
// finds what to draw without walking every component.
class MeshRenderer : public RegisteredBehaviour<MeshRenderer> {
 public:
  MeshRenderer() = default;
  // A copy gets its own copy of an own material, never the original's.
  MeshRenderer(const MeshRenderer& other);

  // Assigning another shared material makes the renderer draw it: an own instance made
  // from the previous one is dropped.
  std::shared_ptr<Material> sharedMaterial;
  // The renderer's own instance: made from the shared material on first use, after which
  // changes to it affect this renderer only.
  Material* material();
  bool hasOwnMaterial() const { return own_ != nullptr && OwnIsCurrent(); }
  // What will be drawn: the own instance if there is one, else the shared material.
  const Material* drawnMaterial() const {
    return hasOwnMaterial() ? own_.get() : sharedMaterial.get();
  }

  bool castsBlobShadow = false;
  float shadowRadius = 0.5f;
  float shadowGroundY = 0.0f;

 private:
  // Whether the own instance was made from the shared material assigned now.
  bool OwnIsCurrent() const {
    return !ownSource_.owner_before(sharedMaterial) && !sharedMaterial.owner_before(ownSource_);
  }

  std::shared_ptr<Material> own_;
  // Compared by owner, so a new material at the freed address of the old one still counts
  // as a different one.
  std::weak_ptr<Material> ownSource_;
};

class Camera : public RegisteredBehaviour<Camera> {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 300.0f;
  // Width over height of the narrowest screen that sees the whole width of the view the
  // scene was set out for (0: none). On a narrower screen, such as a phone held upright,
  // the vertical field of view widens so that width stays in view, as a UI canvas keeps
  // its whole reference layout; wider screens see exactly fieldOfView.
  float keepWidthDownToAspect = 0.0f;

  // The first enabled camera tagged "MainCamera", else the first enabled camera. A camera
  // counts from its OnEnable: an Awake that runs before it in one build does not see it.
  static Camera* main();
  CameraData Data(glm::ivec2 viewportSize) const;
  // Pixels from the top-left, y down.
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
};

// The screen rect {x, y, w, h} (pixels from the top-left, y down, in a viewport of
// `viewportSize`) that the meshes drawn for `object` and its active children cover through
// `camera`: the bounds of each mesh, projected corner by corner. Nothing when none of them
// is drawn, or when one reaches behind the camera.
std::optional<glm::vec4> DrawnScreenRect(const GameObject& object, const CameraData& camera,
                                         glm::ivec2 viewportSize);

class Light : public RegisteredBehaviour<Light> {
 public:
  // The first enabled light: the scene's one directional light.
  static Light* main();

  glm::vec3 color{1.0f};
  float intensity = 1.0f;
  // The light travels along the object's forward axis.
};

// Scene-wide look: sky gradient, ambient light and fog.
struct RenderSettings {
  inline static glm::vec3 skyTop{0.47f, 0.75f, 0.98f};
  inline static glm::vec3 skyBottom{0.86f, 0.94f, 1.0f};
  inline static glm::vec3 ambient{0.45f};
  inline static glm::vec3 fogColor{0.86f, 0.94f, 1.0f};
  inline static float fogStart = 45.0f;
  inline static float fogEnd = 140.0f;  // <= start: no fog
};

// The drawing side of the engine. Without Attach (headless) nothing is drawn and a capture
// is a plain opaque black frame of ScreenSize().
struct Graphics {
  static void Attach(Window* window, Renderer3D* renderer3D, Renderer2D* renderer2D);
  static void Detach();
  static bool HasWindow();
  static Window* window();
  static Renderer2D* renderer2D();
  // Drawable size in pixels (the reference 1920x1080 when headless).
  static glm::ivec2 ScreenSize();

  // Reads the finished frame at the end of this frame (after the interface is drawn).
  static void RequestCapture(std::function<void(const Image&)> done);
  // The frame drawn so far, top row first, the drawable's size. In a routine resumed at the
  // end of the frame that is the finished frame, world and interface. Empty when headless.
  static Image ReadFrame();
  // Writes the finished frame as PNG into the data folder at the end of the frame. The name
  // must be a plain file name. False (logged) when it is not.
  static bool CaptureScreenshot(const std::string& fileName);

  // Render order of the phase's systems: the world first, the interface on top, then captures.
  static constexpr int kWorldOrder = 0;
  static constexpr int kInterfaceOrder = 100;
  static constexpr int kCaptureOrder = 200;
};

}  // namespace tov
