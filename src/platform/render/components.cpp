/*
 * Draws the registered mesh renderers through the main camera, hands frames to those who asked for
 * a capture, and projects world positions to screen pixels. Attach and RequestCapture register two
 * render systems, DrawWorld and RunCaptures, whose order values put captures after the world and
 * the interface. Both work on one shared state that holds the window, the renderers and the queue
 * of capture callbacks. The window and renderers are borrowed: Detach only forgets them, so their
 * owner must keep them alive until then.
 */
#include "platform/render/components.h"

#include <cmath>
#include <limits>
#include <vector>

#include <glm/common.hpp>
#include <glm/trigonometric.hpp>

#include "platform/core/guard.h"
#include "platform/render/image.h"
#include "platform/render/renderer2d.h"
#include "platform/render/renderer3d.h"
#include "platform/render/screen_capture.h"
#include "platform/render/window.h"

namespace tov {

namespace {

struct GraphicsState {
  Window* window = nullptr;
  Renderer3D* r3d = nullptr;
  Renderer2D* r2d = nullptr;
  std::vector<std::function<void(const Image&)>> captures;
};

// A function-local static is built on first use, so the state is ready even for a caller that runs
// during static initialization.
GraphicsState& G() {
  static GraphicsState g;
  return g;
}

void DrawWorld() {
  GraphicsState& g = G();
  if (!g.window || !g.r3d) return;
  glm::ivec2 size = g.window->DrawableSize();
  g.r3d->BeginFrame(size, RenderSettings::skyTop, RenderSettings::skyBottom);
  Camera* cam = Camera::main();
  if (!cam) {
    // Without a camera the frame is still ended with default data, which keeps BeginFrame and
    // EndFrame paired.
    g.r3d->EndFrame(CameraData{}, LightData{}, FogData{});
    return;
  }
  for (MeshRenderer* r : ComponentRegistry<MeshRenderer>::Get().items()) {
    if (r->isBeingDestroyed()) continue;
    auto* filter = r->GetComponent<MeshFilter>();
    const Material* m = r->drawnMaterial();
    if (!filter || !filter->mesh || !m) continue;
    DrawItem item;
    item.mesh = filter->mesh.get();
    item.model = r->transform()->localToWorldMatrix();
    item.material = m;
    item.castsBlobShadow = r->castsBlobShadow;
    item.shadowRadius = r->shadowRadius;
    item.shadowGroundY = r->shadowGroundY;
    g.r3d->Draw(item);
  }
  LightData light;
  light.ambient = RenderSettings::ambient;
  // With no enabled light, direction and colour stay at the defaults of LightData and only the
  // ambient term comes from the settings.
  if (Light* l = Light::main()) {
    light.direction = l->transform()->forward();
    light.color = l->color * l->intensity;
  }
  FogData fog{RenderSettings::fogColor, RenderSettings::fogStart, RenderSettings::fogEnd};
  g.r3d->EndFrame(cam->Data(size), light, fog);
}

void RunCaptures() {
  GraphicsState& g = G();
  if (g.captures.empty()) return;
  // The queue is emptied before any callback runs, so a capture requested from inside a callback
  // waits for the next run instead of growing the vector being looped over.
  auto pending = std::move(g.captures);
  g.captures.clear();
  // Headless there is nothing drawn, but a capture still hands over a picture of the
  // screen's size, so what is built on captures runs the same without a window.
  const glm::ivec2 size = Graphics::ScreenSize();
  Image frame = g.window ? ScreenCapture::ReadFrame(*g.window)
                         : Image(size.x, size.y, glm::u8vec4(0, 0, 0, 255));
  for (auto& done : pending) Guard("screen capture", [&] { done(frame); });
}

void EnsureSystems() {
  World::AddSystem("render-world", SystemPhase::Render, Graphics::kWorldOrder, DrawWorld);
  World::AddSystem("render-capture", SystemPhase::Render, Graphics::kCaptureOrder, RunCaptures);
}

}  // namespace

// Copying ownSource_ together with the material keeps the copy's own material exactly as current
// or outdated as the original's.
MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : RegisteredBehaviour(other),
      sharedMaterial(other.sharedMaterial),
      castsBlobShadow(other.castsBlobShadow),
      shadowRadius(other.shadowRadius),
      shadowGroundY(other.shadowGroundY),
      own_(other.own_ ? std::make_shared<Material>(*other.own_) : nullptr),
      ownSource_(other.ownSource_) {}

Material* MeshRenderer::material() {
  // An own material also fails this test when sharedMaterial was reassigned since it was made. It
  // is then replaced, its edits are lost, and pointers returned earlier must no longer be used.
  // With no shared material a default one is made; it stays current until one is assigned, because
  // two empty pointers compare as the same owner.
  if (!hasOwnMaterial()) {
    own_ =
        sharedMaterial ? std::make_shared<Material>(*sharedMaterial) : std::make_shared<Material>();
    ownSource_ = sharedMaterial;
  }
  return own_.get();
}

Light* Light::main() {
  for (Light* l : ComponentRegistry<Light>::Get().items())
    if (!l->isBeingDestroyed()) return l;
  return nullptr;
}

Camera* Camera::main() {
  Camera* first = nullptr;
  for (Camera* c : ComponentRegistry<Camera>::Get().items()) {
    if (c->isBeingDestroyed()) continue;
    if (c->gameObject()->CompareTag("MainCamera")) return c;
    // Remembered only as a fallback, since a tagged camera may come later in the registry.
    if (!first) first = c;
  }
  return first;
}

CameraData Camera::Data(glm::ivec2 viewportSize) const {
  CameraData d;
  Transform* t = transform();
  d.position = t->position();
  d.view = MakeViewMatrix(d.position, t->rotation());
  // A viewport of zero height takes 16:9 instead of dividing by zero. Zero width gives an aspect
  // of 0, which the check below keeps out of its own division.
  float aspect = viewportSize.y > 0 ? float(viewportSize.x) / float(viewportSize.y) : 16.0f / 9.0f;
  float fov = fieldOfView;
  if (keepWidthDownToAspect > 0.0f && aspect > 0.0f && aspect < keepWidthDownToAspect) {
    // Half the visible width is proportional to tan(fov / 2) * aspect, so the tangent grows by as
    // much as the aspect shrinks. With a field of view of 60, a kept aspect of 16:9 and a square
    // screen, 0.577 * 1.778 / 1 = 1.026, which gives about 91.5 degrees.
    const float halfTan = std::tan(glm::radians(fieldOfView) * 0.5f);
    fov = glm::degrees(2.0f * std::atan(halfTan * keepWidthDownToAspect / aspect));
  }
  d.proj = MakePerspective(fov, aspect, nearClipPlane, farClipPlane);
  return d;
}

std::optional<glm::vec4> DrawnScreenRect(const GameObject& object, const CameraData& camera,
                                         glm::ivec2 viewportSize) {
  // The limits start inverted so that the first projected corner replaces both. lowest() is needed
  // because min() for a float is the smallest positive value.
  glm::vec2 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
  bool any = false;
  for (MeshRenderer* r : object.GetComponentsInChildren<MeshRenderer>()) {
    auto* filter = r->GetComponent<MeshFilter>();
    if (!r->isActiveAndEnabled() || !filter || !filter->mesh || !r->drawnMaterial()) continue;
    const Bounds b = filter->mesh->GetBounds();
    const glm::mat4& model = r->transform()->localToWorldMatrix();
    for (int corner = 0; corner < 8; ++corner) {
      // Each bit of the corner number picks min or max on one axis: corner 5 (binary 101) is max
      // x, min y, max z.
      const glm::vec3 local(corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y,
                            corner & 4 ? b.max.z : b.min.z);
      const ScreenPoint p =
          WorldToScreen(camera, glm::vec3(model * glm::vec4(local, 1.0f)), viewportSize);
      // One corner behind the camera abandons the whole rect, even if other meshes were already
      // measured, because its pixel cannot bound anything.
      if (!p.inFront) return std::nullopt;
      low = glm::min(low, p.pixel);
      high = glm::max(high, p.pixel);
    }
    any = true;
  }
  if (!any) return std::nullopt;
  return glm::vec4(low, high - low);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  glm::ivec2 size = Graphics::ScreenSize();
  ScreenPoint p = WorldToScreen(Data(size), world, size);
  // The sign of z tells the caller whether the point is in front; behind the camera x and y should
  // not be used as a place on screen.
  return {p.pixel.x, p.pixel.y, p.inFront ? p.depth : -p.depth};
}

void Graphics::Attach(Window* window, Renderer3D* renderer3D, Renderer2D* renderer2D) {
  EnsureSystems();
  G().window = window;
  G().r3d = renderer3D;
  G().r2d = renderer2D;
}

void Graphics::Detach() {
  G().window = nullptr;
  G().r3d = nullptr;
  G().r2d = nullptr;
  // Captures still waiting are dropped without their callbacks being called.
  G().captures.clear();
}

bool Graphics::HasWindow() { return G().window != nullptr; }
Window* Graphics::window() { return G().window; }
Renderer2D* Graphics::renderer2D() { return G().r2d; }

glm::ivec2 Graphics::ScreenSize() {
  return G().window ? G().window->DrawableSize() : glm::ivec2(1920, 1080);
}

void Graphics::RequestCapture(std::function<void(const Image&)> done) {
  EnsureSystems();
  G().captures.push_back(std::move(done));
}

Image Graphics::ReadFrame() { return G().window ? ScreenCapture::ReadFrame(*G().window) : Image{}; }

bool Graphics::CaptureScreenshot(const std::string& fileName) {
  // A separator or a dot name could lead to a folder other than the data folder, so such names are
  // refused before the path is built.
  if (fileName.empty() || fileName.find('/') != std::string::npos ||
      fileName.find('\\') != std::string::npos || fileName == "." || fileName == "..") {
    Debug::Log("Screenshot refused: '" + fileName + "' is not a plain file name");
    return false;
  }
  std::string path = Paths::InDataDir(fileName);
  // The path is captured by value because the callback runs after this function has returned. The
  // result true therefore means only that the capture was queued; a failed write shows up in the
  // log alone.
  RequestCapture([path](const Image& frame) {
    if (!WritePng(path, frame)) Debug::Log("Could not write the screenshot " + path);
  });
  return true;
}

}  // namespace tov
