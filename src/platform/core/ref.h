#pragma once
// Every engine object (game object, transform, component) has a shared liveness handle.
// `Ref<T>` holds that handle, never the object, so it tests false once the object is
// gone instead of dangling: game code keeps Refs across frames, never raw pointers.
#include <cassert>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace tov {

class Object;

struct ObjectHandle {
  Object* ptr = nullptr;
};

class Object {
 public:
  Object();
  // A copy is a new object with its own handle (or, while an object tree is being cloned,
  // the handle reserved for it so that Refs to it inside the copied tree resolve).
  Object(const Object& other);
  Object& operator=(const Object&) { return *this; }
  virtual ~Object();

  const std::shared_ptr<ObjectHandle>& Handle() const { return handle_; }
  std::uint64_t InstanceId() const { return id_; }

 private:
  std::shared_ptr<ObjectHandle> handle_;
  std::uint64_t id_;
};

// While an object tree is copied, Refs that point into the original tree are redirected to
// the copies. The map is keyed by the original's handle.
class CloneRemapScope {
 public:
  using Map = std::unordered_map<const ObjectHandle*, std::shared_ptr<ObjectHandle>>;
  explicit CloneRemapScope(const Map& map);
  ~CloneRemapScope();
  CloneRemapScope(const CloneRemapScope&) = delete;
  CloneRemapScope& operator=(const CloneRemapScope&) = delete;

  static std::shared_ptr<ObjectHandle> Remap(const std::shared_ptr<ObjectHandle>& handle);

 private:
  const Map* previous_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : handle_(object ? object->Handle() : nullptr) {}
  template <class U>
  Ref(const Ref<U>& other) : handle_(other.Handle()) {
    static_assert(std::is_convertible_v<U*, T*>);
  }
  Ref(const Ref& other) : handle_(CloneRemapScope::Remap(other.handle_)) {}
  Ref(Ref&&) noexcept = default;
  Ref& operator=(const Ref& other) {
    handle_ = CloneRemapScope::Remap(other.handle_);
    return *this;
  }
  Ref& operator=(Ref&&) noexcept = default;
  Ref& operator=(T* object) {
    handle_ = object ? object->Handle() : nullptr;
    return *this;
  }

  T* get() const { return handle_ && handle_->ptr ? static_cast<T*>(handle_->ptr) : nullptr; }
  // Reaching through a Ref to nothing is a programmer mistake: test the Ref first.
  T* operator->() const {
    T* target = get();
    assert(target && "reached through a Ref whose object is gone or was never set");
    return target;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }

  template <class U>
  bool operator==(const Ref<U>& other) const {
    return get() == other.get();
  }
  bool operator==(const T* other) const { return get() == other; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

  const std::shared_ptr<ObjectHandle>& Handle() const { return handle_; }

 private:
  std::shared_ptr<ObjectHandle> handle_;
};

}  // namespace tov
