#pragma once
// The only way in from another thread: post a call, it runs on the frame-loop thread at
// the start of the next frame.
#include <functional>

namespace tov {

struct MainThread {
  static void Post(std::function<void()> call);
  static bool IsMainThread();
  // Runs every posted call (the frame loop does this; exposed for tools).
  static void Drain();
  // The thread that calls this becomes the main thread (done once at start-up).
  static void BindToCurrentThread();
};

}  // namespace tov
