/*
 * Passes changes of an object's active flag and component list on to the world, and looks objects
 * up by name in the world's order.
 */
#include "platform/core/game_object.h"

#include "platform/core/world.h"

namespace tov {

GameObject::GameObject(std::string objectName) : name(std::move(objectName)), transform_(this) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Transform* p = transform_.parent();
  // An object without a parent counts as under an active one, so its own flag decides.
  World::Get().SetHierarchyActive(this, p ? p->gameObject()->activeInHierarchy() : true);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  component->gameObject_ = this;
  Component* raw = component.get();
  components_.push_back(std::move(component));
  World::Get().ComponentAdded(raw);
}

GameObject* GameObject::Find(std::string_view objectName) {
  for (GameObject* go : World::Get().HierarchyOrder())
    if (go->activeInHierarchy() && !go->isBeingDestroyed() && go->name == objectName) return go;
  return nullptr;
}

}  // namespace tov
