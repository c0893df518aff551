/*
 * Keeps started routines and delayed calls in two lists and runs those that are due. A routine
 * runs until it awaits something; the awaitable then calls SetWait, which records on the current
 * entry what it is waiting for. ResumeFrameWaits serves frame, time and condition waits and then
 * the delayed calls, while ResumeEndOfFrame serves end-of-frame waits. A pass that finds a
 * routine's owner gone or inactive ends that routine, and Compact drops finished entries once no
 * pass is under way.
 */
#include "platform/core/routine_scheduler.h"

#include <algorithm>
#include <exception>

#include "platform/core/game_object.h"
#include "platform/core/guard.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace tov {

// After the logging the coroutine goes on to its final suspend, so a routine that threw ends as if
// it had returned, and a routine awaiting it continues.
void Routine::promise_type::unhandled_exception() { detail::LogCurrentException("routine"); }

namespace detail {

void SetWait(std::coroutine_handle<> leaf, WaitKind kind, double seconds,
             std::function<bool()> predicate) {
  RoutineScheduler::Get().SetWaitOfCurrent(leaf, kind, seconds, std::move(predicate));
}

RoutineScheduler& RoutineScheduler::Get() {
  static RoutineScheduler s;
  return s;
}

void RoutineScheduler::SetWaitOfCurrent(std::coroutine_handle<> leaf, WaitKind kind, double seconds,
                                        std::function<bool()> predicate) {
  RoutineEntry* e = current_;
  if (!e) {
    // Awaited outside a started routine (a routine object resumed by hand): nothing to do.
    Debug::Log("A routine waited without being started by StartCoroutine");
    return;
  }
  // The leaf is the innermost routine, the one that actually suspended. Resuming the root instead
  // would re-enter a routine that is still awaiting another.
  e->leaf = leaf;
  e->wait = kind;
  e->predicate = std::move(predicate);
  e->waitFrame = Time::frameCount;
  e->waitSeq = ++seq_;
  if (kind == WaitKind::GameSeconds) e->until = Time::time + seconds;
  if (kind == WaitKind::RealSeconds) e->until = Time::realtimeSinceStartup + seconds;
}

RoutineHandle RoutineScheduler::Start(Component* owner, std::string name, Routine routine) {
  if (!routine.valid()) return {};
  auto entry = std::make_unique<RoutineEntry>();
  entry->id = nextId_++;
  entry->root = routine.Release();
  entry->leaf = entry->root;
  entry->owner = owner;
  entry->ownerRaw = owner;
  entry->name = std::move(name);
  RoutineEntry* e = entry.get();
  // Stored before the first resume, so that the routine can already be found, and stopped by name,
  // while it runs up to its first wait.
  entries_.push_back(std::move(entry));
  Resume(*e);
  return RoutineHandle{e->id};
}

void RoutineScheduler::Resume(RoutineEntry& e) {
  RoutineEntry* previous = current_;
  current_ = &e;
  e.running = true;
  e.wait = WaitKind::None;
  e.leaf.resume();
  e.running = false;
  // Routines can start others, so resumes nest. Without restoring the outer entry, the starter's
  // next wait would find no current entry or the wrong one.
  current_ = previous;
  if (e.root.done()) e.finished = true;
  if (e.finished) Finish(e);
}

void RoutineScheduler::Finish(RoutineEntry& e) {
  e.finished = true;
  if (e.running || !e.root) return;  // freed once control is back in the scheduler
  std::coroutine_handle<> root = e.root;
  // The handles are cleared before the frame is destroyed, so a destructor in it that leads back
  // here finds no root to destroy twice. Routines awaited inside are owned by that frame and go
  // with it.
  e.root = {};
  e.leaf = {};
  root.destroy();
}

void RoutineScheduler::Stop(const Component* owner, const std::string& name) {
  for (auto& e : entries_)
    if (!e->finished && e->ownerRaw == owner && e->name == name) Finish(*e);
}

void RoutineScheduler::Stop(std::uint64_t id) {
  for (auto& e : entries_)
    if (!e->finished && e->id == id) Finish(*e);
}

void RoutineScheduler::StopAll(const Component* owner) {
  for (auto& e : entries_)
    if (!e->finished && e->ownerRaw == owner) Finish(*e);
}

void RoutineScheduler::Invoke(Component* owner, std::string name, std::function<void()> call,
                              double delay, double repeat) {
  auto entry = std::make_unique<InvokeEntry>();
  entry->owner = owner;
  entry->ownerRaw = owner;
  entry->name = std::move(name);
  entry->call = std::move(call);
  entry->at = Time::time + std::max(0.0, delay);
  entry->repeat = repeat;
  invokes_.push_back(std::move(entry));
}

void RoutineScheduler::CancelInvoke(const Component* owner, const std::string* name) {
  for (auto& i : invokes_)
    if (i->ownerRaw == owner && (!name || i->name == *name)) i->cancelled = true;
}

bool RoutineScheduler::IsInvoking(const Component* owner, const std::string& name) const {
  for (const auto& i : invokes_)
    if (!i->cancelled && i->ownerRaw == owner && i->name == name && i->owner) return true;
  return false;
}

namespace {
bool OwnerAlive(const Ref<Component>& owner) {
  Component* c = owner.get();
  return c && !c->isBeingDestroyed() && c->gameObject() && c->gameObject()->activeInHierarchy();
}
}  // namespace

void RoutineScheduler::ResumeFrameWaits() {
  ++passDepth_;
  // Routines started during the pass land beyond this count and are left for a later one. Indexing
  // is needed because an append may move the vector's storage; the entries themselves stay put
  // behind their pointers.
  const std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count; ++i) {
    RoutineEntry& e = *entries_[i];
    if (e.finished) continue;
    if (!OwnerAlive(e.owner)) {
      Finish(e);
      continue;
    }
    // A wait begun in frame 7 is looked at from frame 8 on, even a WaitForSeconds of 0.
    if (e.waitFrame >= Time::frameCount) continue;  // began waiting this frame
    bool ready = false;
    switch (e.wait) {
      case WaitKind::NextFrame: ready = true; break;
      case WaitKind::GameSeconds: ready = Time::time >= e.until - 1e-9; break;
      case WaitKind::RealSeconds: ready = Time::realtimeSinceStartup >= e.until - 1e-9; break;
      case WaitKind::Until: {
        if (!Guard("routine condition", [&] { ready = !e.predicate || e.predicate(); })) Finish(e);
        break;
      }
      case WaitKind::EndOfFrame:
      case WaitKind::None: break;
    }
    // The condition just called may have stopped this very routine, whose frame is then already
    // destroyed.
    if (ready && !e.finished) Resume(e);
  }

  // Counted after the routines have run, so a zero-delay call scheduled by one of them can run in
  // this same pass, while one scheduled by another delayed call waits for the next.
  const std::size_t invokeCount = invokes_.size();
  for (std::size_t i = 0; i < invokeCount; ++i) {
    InvokeEntry& inv = *invokes_[i];
    if (inv.cancelled) continue;
    Component* owner = inv.owner.get();
    if (!owner || owner->isBeingDestroyed()) {
      inv.cancelled = true;
      continue;
    }
    if (Time::time < inv.at - 1e-9) continue;
    // Stepping from the due time, not from now, keeps late frames from adding up: due at 1.0 with
    // a repeat of 0.5 and run at 1.02, the next is due at 1.5. A call runs at most once per pass.
    if (inv.repeat > 0)
      inv.at += inv.repeat;
    else
      inv.cancelled = true;
    std::function<void()> call = inv.call;  // the call may add invokes
    Guard("delayed call", call);
  }
  --passDepth_;
  Compact();
}

void RoutineScheduler::ResumeEndOfFrame() {
  ++passDepth_;
  const std::uint64_t passSeq = seq_;
  const std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count; ++i) {
    RoutineEntry& e = *entries_[i];
    if (e.finished || e.wait != WaitKind::EndOfFrame) continue;
    if (!OwnerAlive(e.owner)) {
      Finish(e);
      continue;
    }
    if (e.waitSeq > passSeq) continue;  // began waiting during this pass
    Resume(e);
  }
  --passDepth_;
  Compact();
}

void RoutineScheduler::Compact() {
  // The passes hold indexes and references into both lists, so nothing may be erased until the
  // outermost one has ended.
  if (passDepth_ > 0) return;
  for (auto& e : entries_)
    if (e->finished && e->root && !e->running) Finish(*e);
  std::erase_if(entries_, [](const std::unique_ptr<RoutineEntry>& e) {
    return e->finished && !e->root && !e->running;
  });
  std::erase_if(invokes_, [](const std::unique_ptr<InvokeEntry>& i) { return i->cancelled; });
}

void RoutineScheduler::Clear() {
  for (auto& e : entries_) Finish(*e);
  entries_.clear();
  invokes_.clear();
  current_ = nullptr;
}

std::size_t RoutineScheduler::Count() const {
  std::size_t n = 0;
  for (const auto& e : entries_)
    if (!e->finished) ++n;
  return n;
}

}  // namespace detail
}  // namespace tov
