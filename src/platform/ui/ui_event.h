#pragma once
// A control's event (a click, a new value). It keeps two listener lists:
//  - scene listeners, added by the scene builders: they are part of the scene, survive
//    RemoveAllListeners and are copied when the control's object is cloned;
//  - run-time listeners, added by game code while it runs: RemoveAllListeners drops them,
//    and a clone starts without them.
// Invoke calls scene listeners first, then run-time ones, each in the order added. A
// listener that throws is logged and the others still run. Listeners added or removed
// during an Invoke take effect from the next one.
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/guard.h"
#include "platform/core/log.h"

namespace tov::ui {

template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;

  UiEvent() = default;
  UiEvent(const UiEvent& other) : scene_(other.scene_) {}
  UiEvent& operator=(const UiEvent& other) {
    scene_ = other.scene_;
    runtime_.clear();
    return *this;
  }

  void AddSceneListener(Listener listener) {
    if (listener) scene_.push_back(std::move(listener));
  }
  void AddListener(Listener listener) {
    if (listener) runtime_.push_back(std::move(listener));
  }
  // Drops the run-time listeners only.
  void RemoveAllListeners() { runtime_.clear(); }
  void RemoveAllSceneListeners() { scene_.clear(); }

  int SceneListenerCount() const { return static_cast<int>(scene_.size()); }
  int ListenerCount() const { return static_cast<int>(runtime_.size()); }

  void Invoke(Args... args) {
    const std::vector<Listener> scene = scene_;
    const std::vector<Listener> runtime = runtime_;
    for (const Listener& l : scene) Call(l, args...);
    for (const Listener& l : runtime) Call(l, args...);
  }

 private:
  static void Call(const Listener& listener, Args... args) {
    Guard("UI listener", [&] { listener(args...); });
  }

  std::vector<Listener> scene_;
  std::vector<Listener> runtime_;
};

}  // namespace tov::ui
