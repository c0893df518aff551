#pragma once
// Components carry the game's behaviour. The engine calls their hooks:
//   Awake, OnEnable     when added to an active object (batched until the object tree that
//                       is being built is complete), or when the object first becomes active
//   Start               once, before the first Update, in the first update phase in which
//                       the component is active and enabled
//   Update, LateUpdate  every frame while active and enabled
//   OnDisable           when deactivated or disabled, and before OnDestroy
//   OnDestroy           when the object is removed at the end of the frame
//   OnTrigger*          from the physics step
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace tov {

class GameObject;
class Transform;
class Collider;

class Component : public Object {
 public:
  Component() = default;
  // Copying (used when a live object is cloned) copies the component's own fields, not its
  // engine state: the copy is attached, awoken and started afresh.
  Component(const Component& other) : Object(other) {}
  Component& operator=(const Component&) = delete;
  ~Component() override = default;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // Active in the hierarchy and (for behaviours) enabled.
  bool isActiveAndEnabled() const;
  // Marked by Destroy; removed at the end of the frame.
  bool isBeingDestroyed() const { return pendingDestroy_; }
  // Place among all components in creation order (the order of World::components()).
  std::uint64_t creationIndex() const { return creationIndex_; }

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The defaults switch themselves off so idle components cost no call per frame.
  virtual void Update() { wantsUpdate_ = false; }
  virtual void LateUpdate() { wantsLateUpdate_ = false; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}

  // What a tester sees of this component in the driver's "find" replies: the fields under
  // the class name. Components that give no name are not shown. Enums go by their names,
  // references as the target's path (PathOf) or null, vectors as [x, y, z].
  virtual const char* ReportName() const { return nullptr; }
  virtual void Report(nlohmann::json& /*fields*/) const {}

  // Routines end with the component (destroy, or deactivation of its object).
  RoutineHandle StartCoroutine(Routine routine);
  RoutineHandle StartCoroutine(const std::string& name, Routine routine);
  void StopCoroutine(const std::string& name);
  void StopCoroutine(RoutineHandle handle);
  void StopAllCoroutines();

  // A call after `seconds` of game time (then every `repeatSeconds` if > 0), cancelled
  // with the component.
  void Invoke(std::function<void()> call, float seconds);
  void Invoke(const std::string& name, std::function<void()> call, float seconds);
  void InvokeRepeating(const std::string& name, std::function<void()> call, float seconds,
                       float repeatSeconds);
  void CancelInvoke(const std::string& name);
  void CancelInvoke();
  bool IsInvoking(const std::string& name) const;

 protected:
  // Behaviours override these to add their enabled flag.
  virtual bool selfEnabled() const { return true; }

 private:
  friend class World;
  friend class GameObject;
  friend class Behaviour;

  GameObject* gameObject_ = nullptr;
  Component* (*cloner_)(const Component&) = nullptr;
  std::uint64_t creationIndex_ = 0;
  bool awoken_ = false;
  bool enabledNotified_ = false;  // OnEnable ran and OnDisable has not yet
  bool started_ = false;
  bool pendingDestroy_ = false;
  bool wantsUpdate_ = true;
  bool wantsLateUpdate_ = true;
};

// A component that can be switched off without deactivating its object.
class Behaviour : public Component {
 public:
  Behaviour() = default;
  Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_) {}
  bool enabled() const { return enabled_; }
  void enabled(bool value);

 protected:
  bool selfEnabled() const override { return enabled_; }

 private:
  bool enabled_ = true;
};

using MonoBehaviour = Behaviour;

}  // namespace tov
