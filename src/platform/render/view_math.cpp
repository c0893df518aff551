/*
 * Builds camera matrices for a world where a camera looks along its local +z, and projects world
 * points to pixels with them. The view matrix turns +z into the -z that GL projection expects, and
 * the projection and depth code rely on that flip.
 */
#include "platform/render/view_math.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

namespace tov {

glm::mat4 MakeViewMatrix(glm::vec3 position, const glm::quat& rotation) {
  const glm::mat4 world = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
  // The flip applies after the inverse, in camera space. It mirrors the scene, so triangle winding
  // reverses on the way to the screen.
  return glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(world);
}

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
  const glm::vec3 f = glm::normalize(forward);
  glm::vec3 r = glm::cross(up, f);
  if (glm::dot(r, r) < 1e-12f)
    r = glm::cross(glm::vec3(0, 0, 1), f);  // looking straight up or down
  // Reached when forward lies along z and up is parallel to it, which makes both cross products
  // vanish.
  if (glm::dot(r, r) < 1e-12f) r = glm::vec3(1, 0, 0);
  r = glm::normalize(r);
  const glm::vec3 u = glm::cross(f, r);
  return glm::quat_cast(glm::mat3(r, u, f));
}

glm::mat4 MakeLookAtView(glm::vec3 eye, glm::vec3 target, glm::vec3 up) {
  return MakeViewMatrix(eye, LookRotation(target - eye, up));
}

glm::mat4 MakePerspective(float verticalFovDegrees, float aspect, float nearPlane, float farPlane) {
  return glm::perspective(glm::radians(verticalFovDegrees), aspect, nearPlane, farPlane);
}

CameraData MakeCamera(glm::vec3 eye, glm::vec3 target, float verticalFovDegrees, float aspect,
                      float nearPlane, float farPlane) {
  return {MakeLookAtView(eye, target),
          MakePerspective(verticalFovDegrees, aspect, nearPlane, farPlane), eye};
}

ScreenPoint WorldToScreen(const CameraData& camera, glm::vec3 world, glm::ivec2 viewportSize) {
  ScreenPoint out;
  const glm::vec4 eye = camera.view * glm::vec4(world, 1.0f);
  out.depth = -eye.z;
  const glm::vec4 clip = camera.proj * eye;
  // With a perspective matrix w equals the depth, so points at or behind the eye stop here, before
  // the divide.
  out.inFront = clip.w > 1e-6f;
  if (!out.inFront) return out;
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  // Pixel y grows downward: in 800x600, ndc (0, 0) gives (400, 300) and ndc y = 1 gives 0.
  out.pixel = {(ndc.x * 0.5f + 0.5f) * static_cast<float>(viewportSize.x),
               (0.5f - ndc.y * 0.5f) * static_cast<float>(viewportSize.y)};
  return out;
}

}  // namespace tov
