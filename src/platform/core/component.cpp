/*
 * Ties a component to its object, the world and the one RoutineScheduler. Routines and delayed
 * calls are not kept here: each request goes to the scheduler with `this` as owner, and the stop
 * and cancel calls find them again by that owner, a name or a handle's id. Switching a Behaviour
 * on or off stores the flag, then has the world refresh it.
 */
#include "platform/core/component.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/routine_scheduler.h"
#include "platform/core/world.h"

namespace tov {

using detail::RoutineScheduler;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

bool Component::isActiveAndEnabled() const {
  return gameObject_ && gameObject_->activeInHierarchy() && selfEnabled() && !pendingDestroy_;
}

RoutineHandle Component::StartCoroutine(Routine routine) {
  return StartCoroutine("", std::move(routine));
}

RoutineHandle Component::StartCoroutine(const std::string& name, Routine routine) {
  // Only the object's state and a pending destroy count here, not selfEnabled(): a disabled
  // behaviour on an active object can still start a routine. A refusal is logged and gives an
  // empty handle.
  if (!gameObject_ || !gameObject_->activeInHierarchy() || pendingDestroy_) {
    Debug::Log("Coroutine couldn't be started because the game object '" +
               (gameObject_ ? gameObject_->name : std::string()) + "' is inactive!");
    return {};
  }
  return RoutineScheduler::Get().Start(this, name, std::move(routine));
}

void Component::StopCoroutine(const std::string& name) { RoutineScheduler::Get().Stop(this, name); }
void Component::StopCoroutine(RoutineHandle handle) {
  if (handle) RoutineScheduler::Get().Stop(handle.id);
}
void Component::StopAllCoroutines() { RoutineScheduler::Get().StopAll(this); }

void Component::Invoke(std::function<void()> call, float seconds) {
  RoutineScheduler::Get().Invoke(this, "", std::move(call), seconds, 0);
}
void Component::Invoke(const std::string& name, std::function<void()> call, float seconds) {
  RoutineScheduler::Get().Invoke(this, name, std::move(call), seconds, 0);
}
void Component::InvokeRepeating(const std::string& name, std::function<void()> call, float seconds,
                                float repeatSeconds) {
  RoutineScheduler::Get().Invoke(this, name, std::move(call), seconds, repeatSeconds);
}
void Component::CancelInvoke(const std::string& name) {
  RoutineScheduler::Get().CancelInvoke(this, &name);
}
void Component::CancelInvoke() { RoutineScheduler::Get().CancelInvoke(this, nullptr); }
bool Component::IsInvoking(const std::string& name) const {
  return RoutineScheduler::Get().IsInvoking(this, name);
}

void Behaviour::enabled(bool value) {
  // Setting the same value again ends here, so the world is told only of real changes.
  if (enabled_ == value) return;
  enabled_ = value;
  if (gameObject()) World::Get().RefreshEnabled(this);
}

}  // namespace tov
