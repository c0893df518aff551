#pragma once
// The world: every live object, the frame loop and the engine-wide operations.
//
// One frame, in order:
//   1. time advances; the Input systems run; the main-thread queue is drained
//   2. a finished background scene load is activated
//   3. zero or more fixed physics steps of 0.02 s game time (none at time scale 0)
//   4. Start for components that have not started, then Update, in creation order
//   5. routines waiting for the next frame, for seconds or a condition resume;
//      delayed calls fire
//   6. the Animate systems run (tweens, animators, navigation agents)
//   7. LateUpdate
//   8. the Render systems run
//   9. routines waiting for the end of the frame resume
//  10. destroyed objects are removed; a requested scene load happens
// An exception escaping any hook, handler or routine is logged and the frame goes on.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/game_object.h"

namespace tov {

enum class SystemPhase { Input, FixedStep, Animate, Render };

// A template for Instantiate: a named builder that fills a fresh root object.
struct Prefab {
  std::string name;
  std::function<void(GameObject& root)> build;
  explicit operator bool() const { return static_cast<bool>(build); }
};

// While one is open, Awake/OnEnable of new components wait until it closes, then run in
// creation order: an object tree is complete before any of its components wakes.
class ConstructionScope {
 public:
  ConstructionScope();
  ~ConstructionScope();
  ConstructionScope(const ConstructionScope&) = delete;
  ConstructionScope& operator=(const ConstructionScope&) = delete;
};

class World {
 public:
  static World& Get();

  // Destroys everything (OnDisable/OnDestroy run), stops routines and clears time, so a
  // test or a fresh run starts clean. Registered scenes, prefabs and systems stay.
  static void Reset();

  // Runs one frame. `realSeconds` is the real time since the last frame. Main thread only,
  // and never from inside a frame (asserted).
  void Step(double realSeconds);

  // Systems are engine parts (physics, tweens, rendering...) run at a phase each frame.
  // Registration is idempotent by name and survives Reset; lower order runs first.
  static void AddSystem(const std::string& name, SystemPhase phase, int order,
                        std::function<void()> run);
  static void AddResetHook(const std::string& name, std::function<void()> hook);
  // Called for every object just before it is freed (systems drop what refers to it).
  static void AddDestroyHook(const std::string& name, std::function<void(GameObject&)> hook);

  // All root transforms, in sibling order.
  std::vector<Transform*>& roots() { return roots_; }
  // Every live object in hierarchy order (roots in order, depth first).
  std::vector<GameObject*> HierarchyOrder() const;
  // Every component, in creation order (includes ones marked for destruction).
  const std::vector<Component*>& components() const { return components_; }

  // Removes every object at once (hooks run), except those marked to survive scene loads
  // unless `includeSurvivors`.
  void DestroySceneObjects(bool includeSurvivors);

 private:
  friend class GameObject;
  friend class Component;
  friend class Behaviour;
  friend class Transform;
  friend class ConstructionScope;
  friend GameObject* CreateGameObject(std::string, Transform*);
  friend void Destroy(Object*);
  friend void DontDestroyOnLoad(GameObject*);
  friend GameObject* Instantiate(GameObject*, Transform*);
  friend GameObject* Instantiate(const Prefab&, Transform*);
  friend struct SceneManager;
  friend class WorldAccess;

  World() = default;
  GameObject* NewObject(std::string name, Transform* parent);
  void RegisterComponent(Component* c);
  void ComponentAdded(Component* c);
  void Wake(Component* c);
  void RefreshEnabled(Component* c);
  void SetHierarchyActive(GameObject* go, bool parentActive);
  void MarkDestroy(GameObject* go);
  void MarkDestroy(Component* c);
  void MarkTree(GameObject* go);  // marks a whole tree as it is now, hooks not run
  void RemoveMarked();
  void FreeObject(GameObject* go);
  GameObject* CloneTree(GameObject* original, Transform* parent);
  static void MarkSurvivor(GameObject* root) { root->dontDestroyOnLoad_ = true; }
  void RunSystems(SystemPhase phase);
  void StopRoutinesOf(const Component* c);

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Transform*> roots_;
  std::vector<Component*> components_;
  std::vector<std::vector<Component*>> constructionQueues_;
  std::uint64_t nextCreationIndex_ = 0;
  std::uint64_t nextComponentIndex_ = 0;  // never reset: registries order by it
  bool anyMarked_ = false;
  bool anyComponentMarked_ = false;
  double fixedAccumulator_ = 0;
  bool inFrame_ = false;
};

GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
// Marks a game object (with its children) or a single component for removal at the end of
// the frame. Refs stay true until then; no hook runs on it afterwards.
void Destroy(Object* object);
inline void Destroy(GameObject* object) { Destroy(static_cast<Object*>(object)); }
void DontDestroyOnLoad(GameObject* object);

// Clones a live object tree: components are copied, and Refs inside the tree are redirected
// to the copies (Refs to outside objects are kept).
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
GameObject* Instantiate(GameObject* original, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent = nullptr);
GameObject* Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent = nullptr);

// The first active, enabled component of type T, in creation order.
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  for (Component* c : World::Get().components()) {
    if (c->isBeingDestroyed()) continue;
    if (auto* t = dynamic_cast<T*>(c); t && (includeInactive || c->isActiveAndEnabled())) return t;
  }
  return nullptr;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  std::vector<T*> out;
  for (Component* c : World::Get().components()) {
    if (c->isBeingDestroyed()) continue;
    if (auto* t = dynamic_cast<T*>(c); t && (includeInactive || c->isActiveAndEnabled()))
      out.push_back(t);
  }
  return out;
}

// Finds by name (first in hierarchy order, active or not) or by path "Root/Child".
GameObject* FindAnyObject(std::string_view name);
GameObject* FindByPath(std::string_view path);
std::string PathOf(const GameObject* go);

}  // namespace tov
