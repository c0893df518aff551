/*
 * Declares the store that keeps running routines and delayed calls between frames. A routine is
 * held as a RoutineEntry with what it waits for, a delayed call as an InvokeEntry with its due
 * time. World::Step drives both: ResumeFrameWaits after the Update loop, ResumeEndOfFrame after
 * rendering. World also calls StopAll when a component's object is deactivated or destroyed, and
 * Clear on reset.
 */
#pragma once
// Internal: the store of running routines and delayed calls, driven by the frame loop.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace tov::detail {

struct RoutineEntry {
  std::uint64_t id = 0;
  std::coroutine_handle<> root;
  std::coroutine_handle<> leaf;  // the innermost routine that is waiting
  Ref<Component> owner;
  const Component* ownerRaw = nullptr;
  std::string name;
  WaitKind wait = WaitKind::None;
  double until = 0;
  std::function<bool()> predicate;
  std::int64_t waitFrame = 0;
  std::uint64_t waitSeq = 0;
  bool finished = false;
  bool running = false;
};

struct InvokeEntry {
  Ref<Component> owner;
  const Component* ownerRaw = nullptr;
  std::string name;
  std::function<void()> call;
  double at = 0;
  double repeat = 0;
  bool cancelled = false;
};

class RoutineScheduler {
 public:
  static RoutineScheduler& Get();

  RoutineHandle Start(Component* owner, std::string name, Routine routine);
  void Stop(const Component* owner, const std::string& name);
  void Stop(std::uint64_t id);
  void StopAll(const Component* owner);

  void Invoke(Component* owner, std::string name, std::function<void()> call, double delay,
              double repeat);
  // The name is a pointer because it may be null: World passes null when it removes a component.
  void CancelInvoke(const Component* owner, const std::string* name);
  bool IsInvoking(const Component* owner, const std::string& name) const;

  // Frame phases.
  void ResumeFrameWaits();  // next frame, seconds, conditions; then delayed calls
  void ResumeEndOfFrame();
  void Clear();
  std::size_t Count() const;

  void SetWaitOfCurrent(std::coroutine_handle<> leaf, WaitKind kind, double seconds,
                        std::function<bool()> predicate);

 private:
  void Resume(RoutineEntry& e);
  void Finish(RoutineEntry& e);
  void Compact();

  // Entries are held by pointer, so their addresses, and with them current_, stay valid while the
  // vector grows.
  std::vector<std::unique_ptr<RoutineEntry>> entries_;
  std::vector<std::unique_ptr<InvokeEntry>> invokes_;
  RoutineEntry* current_ = nullptr;
  std::uint64_t nextId_ = 1;
  std::uint64_t seq_ = 0;
  int passDepth_ = 0;
};

}  // namespace tov::detail
