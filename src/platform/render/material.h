#pragma once
// How a mesh looks: plain data, shared through std::shared_ptr and copied when a renderer
// needs its own instance.
#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "platform/render/image.h"

namespace tov {

struct Material {
  static constexpr int kOpaqueQueue = 2000;
  // Queues from here on draw after all opaque geometry, blended, back to front, without
  // writing depth.
  static constexpr int kFirstBlendedQueue = 2500;

  std::string name;
  glm::vec4 color{1.0f};  // RGBA 0..1; alpha counts only in a blended queue
  int renderQueue = kOpaqueQueue;
  bool unlit = false;  // true: colour as is, no light and shade (fog still applies)
  // Multiplies the colour, sampled at the mesh uvs. Treated as read-only while shared.
  std::shared_ptr<const Image> texture;

  bool IsBlended() const { return renderQueue >= kFirstBlendedQueue; }
};

}  // namespace tov
