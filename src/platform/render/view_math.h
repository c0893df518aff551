#pragma once
// Camera maths in our world convention: y up, a camera looks along its own +z, +x is to
// its right (yaw 0 faces +z, yaw 90 faces +x). GL eye space looks down -z, so every view
// matrix made here mirrors z; the renderers account for the flipped winding.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace tov {

struct CameraData {
  glm::mat4 view{1.0f};      // world -> GL eye space (see MakeViewMatrix)
  glm::mat4 proj{1.0f};      // eye -> clip
  glm::vec3 position{0.0f};  // world, for fog and back-to-front sorting
};

// From the camera's world position and rotation (its +z is the viewing direction).
glm::mat4 MakeViewMatrix(glm::vec3 position, const glm::quat& rotation);
// Camera at `eye` looking at `target`; `up` must not be parallel to the view direction.
glm::mat4 MakeLookAtView(glm::vec3 eye, glm::vec3 target, glm::vec3 up = {0, 1, 0});
// Rotation whose +z is `forward` and whose +y leans toward `up`.
glm::quat LookRotation(glm::vec3 forward, glm::vec3 up = {0, 1, 0});
// Vertical field of view in degrees, aspect = width / height, planes in world units (> 0).
glm::mat4 MakePerspective(float verticalFovDegrees, float aspect, float nearPlane, float farPlane);
CameraData MakeCamera(glm::vec3 eye, glm::vec3 target, float verticalFovDegrees, float aspect,
                      float nearPlane = 0.1f, float farPlane = 500.0f);

struct ScreenPoint {
  glm::vec2 pixel{0.0f};  // from the top-left of the viewport, y down
  float depth = 0.0f;     // distance along the view direction, world units
  bool inFront = false;   // false: behind the camera (pixel is meaningless)
};

// Where a world point lands in a viewport of `viewportSize` pixels.
ScreenPoint WorldToScreen(const CameraData& camera, glm::vec3 world, glm::ivec2 viewportSize);

}  // namespace tov
