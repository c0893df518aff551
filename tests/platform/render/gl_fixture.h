#pragma once
// One hidden window (SDL offscreen driver, Mesa llvmpipe) shared by the GL tests, plus
// pixel helpers. Tests skip, saying why, when no window can be opened.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <glm/vec4.hpp>

#include "platform/render/image.h"
#include "platform/render/renderer2d.h"
#include "platform/render/renderer3d.h"
#include "platform/render/window.h"

namespace tov::testing {

inline constexpr int kWidth = 160;
inline constexpr int kHeight = 120;

struct GlContext {
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer3D> r3d;
  std::unique_ptr<Renderer2D> r2d;
  std::string error;
};

// Created on first use, destroyed at the end of the test program.
GlContext& Gl();

class GlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  Window& window() { return *Gl().window; }
  Renderer3D& r3d() { return *Gl().r3d; }
  Renderer2D& r2d() { return *Gl().r2d; }
  // The frame drawn so far.
  Image Frame();
};

glm::ivec4 At(const Image& image, int x, int y);
// Largest per-channel difference between an RGB pixel and an expected 0..255 colour.
int Diff(glm::ivec4 pixel, glm::ivec4 expected);
glm::ivec4 Bytes(glm::vec4 color);  // 0..1 -> 0..255, alpha 255
// Relative luminance of a pixel as a deuteranope sees it, and the contrast ratio of two
// pixels so seen (1 = alike; 3 and more is a clearly visible step in lightness).
float DeuteranopeLuminance(glm::ivec4 pixel);
float DeuteranopeContrast(glm::ivec4 a, glm::ivec4 b);

}  // namespace tov::testing
