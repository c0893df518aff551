#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/render/window.h"

namespace tov {
namespace {

// SDL's dummy video driver has no GL: the caller must get a clear reason to go headless.
TEST(NoGlWindowTest, CreationFailsWithAReason) {
  Debug::SetEcho(false);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  WindowOptions options;
  options.hidden = true;
  const std::unique_ptr<Window> window = Window::Create(options, &error);
  EXPECT_EQ(window, nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(Debug::Contains("Window: "));
}

}  // namespace
}  // namespace tov
