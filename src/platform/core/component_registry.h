#pragma once
// The enabled components of one type in creation order, for engine systems that walk them
// every frame (renderers, cameras, the light, animators). A RegisteredBehaviour joins in its
// OnEnable and leaves in its OnDisable (and in its destructor, should it be freed without its
// hooks), so a walk costs neither a scan of every component nor an allocation once the list
// has grown to the scene. Main thread only.
//
// Members marked for destruction stay until their OnDisable at the end of the frame: a walk
// skips them (isBeingDestroyed), as FindObjectsOfType does.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/core/component.h"

namespace tov {

template <class T>
class ComponentRegistry {
 public:
  // The registry of one type lives for the whole process: a component freed during static
  // destruction may still leave it.
  static ComponentRegistry& Get() {
    static auto* registry = new ComponentRegistry();
    return *registry;
  }

  // Joins at its place in creation order (the end, for a new component). Joining twice is
  // harmless.
  void Add(T* component) {
    const auto at = Position(component);
    if (at == items_.end() || *at != component) items_.insert(at, component);
  }
  // Leaving when not a member is harmless.
  void Remove(const Component* component) {
    const auto at = Position(component);
    if (at != items_.end() && static_cast<const Component*>(*at) == component) items_.erase(at);
  }

  const std::vector<T*>& items() const { return items_; }

 private:
  ComponentRegistry() = default;

  typename std::vector<T*>::iterator Position(const Component* component) {
    return std::lower_bound(
        items_.begin(), items_.end(), component->creationIndex(),
        [](const T* c, std::uint64_t index) { return c->creationIndex() < index; });
  }

  std::vector<T*> items_;
};

// A behaviour of type T (deriving from RegisteredBehaviour<T>) that is a member of
// ComponentRegistry<T> exactly while it is enabled and active. OnEnable and OnDisable are
// final so no subclass can leave the registry out of date.
template <class T>
class RegisteredBehaviour : public Behaviour {
 public:
  RegisteredBehaviour() = default;
  RegisteredBehaviour(const RegisteredBehaviour& other) : Behaviour(other) {}
  ~RegisteredBehaviour() override { ComponentRegistry<T>::Get().Remove(this); }
  void OnEnable() final { ComponentRegistry<T>::Get().Add(static_cast<T*>(this)); }
  void OnDisable() final { ComponentRegistry<T>::Get().Remove(this); }
};

}  // namespace tov
