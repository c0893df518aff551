#pragma once
// A broadcast list. Subscribe returns a Subscription that unsubscribes when it goes away,
// so a component that keeps its subscriptions as fields never hears a broadcast after it
// is destroyed. Given an owner, a handler is also skipped once its owner is marked for
// destruction, and dropped from the list once the owner is gone, so a process-wide event
// does not grow with every scene that subscribed to it. Handlers run in subscription
// order; a throwing handler is logged and the rest still run.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/guard.h"
#include "platform/core/log.h"

namespace tov {

namespace detail {
struct SlotBase {
  bool active = true;
};
}  // namespace detail

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::shared_ptr<detail::SlotBase> slot) : slot_(std::move(slot)) {}
  // A copied component does not inherit its original's subscriptions.
  Subscription(const Subscription&) {}
  Subscription& operator=(const Subscription&) {
    Unsubscribe();
    return *this;
  }
  Subscription(Subscription&& o) noexcept : slot_(std::move(o.slot_)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Unsubscribe();
      slot_ = std::move(o.slot_);
    }
    return *this;
  }
  ~Subscription() { Unsubscribe(); }

  void Unsubscribe() {
    if (slot_) slot_->active = false;
    slot_.reset();
  }
  bool active() const { return slot_ && slot_->active; }

 private:
  std::shared_ptr<detail::SlotBase> slot_;
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  [[nodiscard]] Subscription Subscribe(Handler handler, const Component* owner = nullptr) {
    auto slot = std::make_shared<Slot>();
    slot->handler = std::move(handler);
    if (owner) slot->owner = const_cast<Component*>(owner);
    slot->hasOwner = owner != nullptr;
    Compact();
    slots_.push_back(slot);
    return Subscription(slot);
  }

  void Invoke(Args... args) {
    ++depth_;
    const std::size_t count = slots_.size();  // handlers added meanwhile wait for the next call
    for (std::size_t i = 0; i < count; ++i) {
      std::shared_ptr<Slot> slot = slots_[i];
      if (!slot->active) continue;
      if (slot->hasOwner && (!slot->owner || slot->owner->isBeingDestroyed())) continue;
      Guard("event handler", [&] { slot->handler(args...); });
    }
    --depth_;
    Compact();
  }
  void operator()(Args... args) { Invoke(args...); }

  int SubscriberCount() const {
    int n = 0;
    for (const auto& s : slots_)
      if (s->active && (!s->hasOwner || s->owner)) ++n;
    return n;
  }
  // Handlers held, including unsubscribed ones and ones whose owner is gone that have not
  // been dropped yet (the list is tidied on every Subscribe and Invoke).
  std::size_t SlotCount() const { return slots_.size(); }
  void Clear() {
    for (auto& s : slots_) s->active = false;
    Compact();
  }

 private:
  struct Slot : detail::SlotBase {
    Handler handler;
    Ref<Component> owner;
    bool hasOwner = false;
  };
  void Compact() {
    if (depth_ > 0) return;
    std::erase_if(slots_, [](const std::shared_ptr<Slot>& s) {
      return !s->active || (s->hasOwner && !s->owner);
    });
  }
  std::vector<std::shared_ptr<Slot>> slots_;
  int depth_ = 0;
};

}  // namespace tov
