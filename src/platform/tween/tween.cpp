/*
 * Animates an object's local scale, position or rotation, or a free value, over time. The Tween
 * calls create an Entry in the one Scheduler and return a handle that carries its id; the setters
 * look the id up each time, so they do nothing once the tween has ended. The world's Animate phase
 * calls Advance, which steps each live entry: wait out the delay, read the start, write the value,
 * run the callbacks. Stopping a tween only marks its entry, and freeing waits until no pass is
 * running, because callbacks may cancel or create tweens.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/guard.h"
#include "platform/core/log.h"
#include "platform/core/ref.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"

namespace tov {

namespace {

enum class Kind { Scale, Punch, MoveLocal, MoveBy, RotateEuler, RotateAround, Value, Value3 };

// Seconds. A run whose clock is this close to its end counts as ended, so N frames of a
// float 1/60 s land on a duration of N/60 s in frame N rather than one frame later.
constexpr double kEndSlack = 1e-5;
// Runs of a looping tween completed in one frame at most (a tiny duration, a long frame).
constexpr int kMaxRunsPerFrame = 10000;

struct Entry {
  std::uint64_t id = 0;
  Kind kind = Kind::Value;
  bool owned = false;  // has a target object (only ValueTo may have none)
  Ref<GameObject> target;
  double duration = 0;   // seconds of one run (one leg of a ping-pong)
  double delayLeft = 0;  // seconds
  double elapsed = 0;    // seconds into the current leg
  Ease ease = Ease::OutExpo;
  LoopType loop = LoopType::None;
  int runsLeft = -1;  // below 1: for ever
  bool ignoreTimeScale = false;
  bool started = false;
  // Keeps Begin from replacing `from` with the object's current value.
  bool fromSet = false;
  bool backward = false;  // on the back leg of a ping-pong
  // Set by Kill or Clear. The entry stays in its list until it is swept, so a Step still working
  // on it keeps a valid reference.
  bool dead = false;
  TweenChannel channel = TweenChannel::Value;

  // Per kind: `from`/`to` are the two ends (Euler degrees for RotateEuler); `param` is the
  // own-axes delta (MoveBy), the amount (Punch) or the unit axis (RotateAround).
  glm::vec3 from{0.0f};
  glm::vec3 to{0.0f};
  glm::vec3 param{0.0f};
  float degrees = 0;                      // RotateAround
  bool axisMask[3] = {true, true, true};  // RotateEuler: angles that move
  glm::quat base{1.0f, 0.0f, 0.0f, 0.0f};

  float lastScalar = 0;
  glm::vec3 lastVector{0.0f};

  std::function<void()> onComplete;
  std::function<void(float)> onUpdate;
  std::function<void(const glm::vec3&)> onUpdateVector;
};

template <class F>
void Call(const char* what, F&& fn) {
  Guard([what] { return std::string("tween ") + what; }, std::forward<F>(fn));
}

// The ends are returned as given, since a + (b - a) can miss b by a rounding error. A k outside
// 0..1 extrapolates, which the overshooting curves rely on.
glm::vec3 LerpExact(const glm::vec3& a, const glm::vec3& b, float k) {
  if (k == 0.0f) return a;
  if (k == 1.0f) return b;
  return a + (b - a) * k;
}

// Big angles lose precision in the trigonometry; a whole number of turns is dropped first.
float WrapDegrees(float d) { return std::fmod(d, 360.0f); }

// Dropping whole turns leaves the rotation unchanged: 730 degrees becomes 10, -370 becomes -10.
glm::quat EulerWrapped(const glm::vec3& d) {
  return EulerToQuat({WrapDegrees(d.x), WrapDegrees(d.y), WrapDegrees(d.z)});
}

// Owns the entries. Each has its own allocation, so the raw pointers in byId_ hold while the
// vectors grow or hand entries over. Tweens on the same property do not replace each other: they
// are stepped in creation order and the last write stands.
class Scheduler {
 public:
  static Scheduler& Get() {
    static Scheduler s;
    return s;
  }

  Entry* Create(Kind kind, GameObject* go, float seconds, const char* call) {
    EnsureRegistered();
    if (!(seconds >= 0.0f)) {  // negative or NaN
      Debug::Log(std::string("Tween::") + call + ": bad duration " + std::to_string(seconds) +
                 ", using 0");
      seconds = 0;
    }
    auto owned = std::make_unique<Entry>();
    Entry* e = owned.get();
    e->id = nextId_++;
    e->kind = kind;
    e->owned = go != nullptr;
    e->target = go;
    e->duration = seconds;
    switch (kind) {
      case Kind::Scale:
      case Kind::Punch: e->channel = TweenChannel::Scale; break;
      case Kind::MoveLocal:
      case Kind::MoveBy: e->channel = TweenChannel::Position; break;
      case Kind::RotateEuler:
      case Kind::RotateAround: e->channel = TweenChannel::Rotation; break;
      case Kind::Value:
      case Kind::Value3: e->channel = TweenChannel::Value; break;
    }
    // The default OutExpo would warp the punch's time; Linear plays it as shaped.
    if (kind == Kind::Punch) e->ease = Ease::Linear;
    // The list is chosen by advancing_ because the loop in Advance rereads entries_.size() on each
    // pass: an entry appended there by a callback would be stepped in the same frame.
    byId_[e->id] = e;
    (advancing_ ? added_ : entries_).push_back(std::move(owned));
    return e;
  }

  Entry* Find(std::uint64_t id) {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
  }

  // Safe to repeat. The handle stops resolving at once, while the entry itself stays allocated for
  // whoever is still iterating over it.
  void Kill(Entry& e) {
    if (e.dead) return;
    e.dead = true;
    byId_.erase(e.id);
  }

  // Stops the matching tweens, then runs their onComplete if asked. The callbacks run after
  // every match is stopped, so one of them may start new tweens on the same object.
  template <class Match>
  void CancelWhere(Match&& match, bool callOnComplete) {
    std::vector<std::function<void()>> completions;
    auto visit = [&](std::vector<std::unique_ptr<Entry>>& list) {
      for (auto& owned : list) {
        Entry& e = *owned;
        if (e.dead || !match(e)) continue;
        // The tween stops either way, but its onComplete is skipped when the target is gone or
        // being destroyed.
        bool alive = Alive(e);
        Kill(e);
        if (callOnComplete && alive && e.onComplete) completions.push_back(std::move(e.onComplete));
      }
    };
    visit(entries_);
    visit(added_);
    for (auto& fn : completions) Call("onComplete", fn);
  }

  void CancelOne(std::uint64_t id, bool callOnComplete) {
    Entry* e = Find(id);
    if (!e) return;
    bool alive = Alive(*e);
    Kill(*e);
    if (!callOnComplete || !alive || !e->onComplete) return;
    // Moved to a local because the callback may lead to Clear, which frees the entry when no
    // advance is running.
    auto fn = std::move(e->onComplete);
    Call("onComplete", fn);
  }

  // A null `go` counts every live tween. Both lists are walked, so tweens created during the
  // current advance count too.
  int CountWhere(const GameObject* go) const {
    int n = 0;
    auto visit = [&](const std::vector<std::unique_ptr<Entry>>& list) {
      for (const auto& owned : list)
        if (!owned->dead && Alive(*owned) && (go == nullptr || owned->target.get() == go)) ++n;
    };
    visit(entries_);
    visit(added_);
    return n;
  }

  void Advance() {
    advancing_ = true;
    // Tweens created by callbacks land in added_ and wait for the next frame.
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (!entries_[i]->dead) Step(*entries_[i]);
    // Entries cancelled before their first frame are not moved over; clearing added_ frees them.
    // The rest go to the back, which keeps creation order.
    advancing_ = false;
    for (auto& owned : added_)
      if (!owned->dead) entries_.push_back(std::move(owned));
    added_.clear();
    Sweep();
  }

  // Drops all tweens without calling onComplete. During an advance the entries are only marked,
  // since Step still holds a reference to one of them; Advance frees them when its loop ends.
  void Clear() {
    for (auto& owned : entries_) owned->dead = true;
    for (auto& owned : added_) owned->dead = true;
    byId_.clear();
    if (!advancing_) {
      entries_.clear();
      added_.clear();
    }
  }

  void Drop(const GameObject& go) {
    auto visit = [&](std::vector<std::unique_ptr<Entry>>& list) {
      for (auto& owned : list)
        if (!owned->dead && owned->owned && owned->target.get() == &go) Kill(*owned);
    };
    visit(entries_);
    visit(added_);
  }

  // Shows the start value at once. Otherwise the object would keep its old scale or position until
  // the first step, and through the whole delay if there is one.
  void ApplyFrom(Entry& e) {
    GameObject* go = e.target.get();
    if (!go) return;
    if (e.kind == Kind::Scale) go->transform()->localScale(e.from);
    if (e.kind == Kind::MoveLocal || e.kind == Kind::MoveBy) go->transform()->localPosition(e.from);
  }

 private:
  // Separates a tween that never had a target, which is alive until stopped, from one whose target
  // has gone.
  static bool Alive(const Entry& e) {
    if (!e.owned) return true;
    const GameObject* go = e.target.get();
    return go && !go->isBeingDestroyed();
  }

  // Hooks into the world when the first tween is created, and only then: a second registration
  // would advance every tween twice a frame.
  static void EnsureRegistered() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    World::AddSystem("tween", SystemPhase::Animate, 0, [] { Get().Advance(); });
    World::AddResetHook("tween", [] { Get().Clear(); });
    World::AddDestroyHook("tween", [](GameObject& go) { Get().Drop(go); });
  }

  // Stopped tweens stay in the list, marked, until the end of the next advance.
  void Sweep() {
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->dead; });
  }

  // Runs once, after the delay, so a start that was not set is read from where the object is by
  // then, not from where it was at the call.
  static void Begin(Entry& e) {
    e.started = true;
    if (!e.owned) return;
    Transform* tr = e.target->transform();
    switch (e.kind) {
      case Kind::Scale:
        if (!e.fromSet) e.from = tr->localScale();
        break;
      case Kind::Punch: e.from = tr->localScale(); break;
      case Kind::MoveLocal:
        if (!e.fromSet) e.from = tr->localPosition();
        break;
      // The delta is in the object's own axes and is turned into the parent's once, here. With the
      // object at (1,0,0) turned 90 degrees about z, a delta of (2,0,0) ends at (1,2,0); turning
      // the object later does not bend the path.
      case Kind::MoveBy:
        if (!e.fromSet) e.from = tr->localPosition();
        e.to = e.from + tr->localRotation() * e.param;
        break;
      case Kind::RotateEuler: {
        glm::vec3 start = tr->localEulerAngles();
        e.from = start;
        // An angle that must not move gets its start as its end, so the interpolation holds it
        // still.
        for (int i = 0; i < 3; ++i)
          if (!e.axisMask[i]) e.to[i] = start[i];
        break;
      }
      case Kind::RotateAround: e.base = tr->localRotation(); break;
      case Kind::Value:
      case Kind::Value3: break;
    }
  }

  // Writes the tween's value at `legFraction` (0..1) of the current leg.
  static void Apply(Entry& e, float legFraction) {
    // The back leg feeds the curve mirrored time, so it retraces the way out in reverse: a quarter
    // into it, f is 0.75.
    float f = e.backward ? 1.0f - legFraction : legFraction;
    Transform* tr = e.owned ? e.target->transform() : nullptr;
    if (e.kind == Kind::Punch) {
      // The ease only warps time here; Punch itself would punch twice.
      float warped = e.ease == Ease::Punch ? f : Evaluate(e.ease, f);
      float p = Evaluate(Ease::Punch, warped);
      e.lastScalar = p;
      e.lastVector = p == 0.0f ? e.from : e.from + e.param * p;
      tr->localScale(e.lastVector);
      return;
    }
    float k = Evaluate(e.ease, f);
    e.lastScalar = k;
    switch (e.kind) {
      case Kind::Scale:
        e.lastVector = LerpExact(e.from, e.to, k);
        tr->localScale(e.lastVector);
        break;
      case Kind::MoveLocal:
      case Kind::MoveBy:
        e.lastVector = LerpExact(e.from, e.to, k);
        tr->localPosition(e.lastVector);
        break;
      case Kind::RotateEuler:
        e.lastVector = LerpExact(e.from, e.to, k);
        tr->localRotation(EulerWrapped(e.lastVector));
        break;
      case Kind::RotateAround: {
        float turned = k == 1.0f ? e.degrees : e.degrees * k;
        e.lastScalar = turned;
        // Multiplying on the right turns about the object's own axis. The angle is applied to the
        // rotation saved in Begin, not to last frame's, so rounding errors do not pile up.
        tr->localRotation(e.base * glm::angleAxis(glm::radians(WrapDegrees(turned)), e.param));
        break;
      }
      case Kind::Value:
        e.lastVector = LerpExact(e.from, e.to, k);
        e.lastScalar = e.lastVector.x;
        break;
      case Kind::Value3: e.lastVector = LerpExact(e.from, e.to, k); break;
      case Kind::Punch: break;
    }
  }

  void Step(Entry& e) {
    if (!Alive(e)) {
      Kill(e);
      return;
    }
    double dt = e.ignoreTimeScale ? Time::unscaledDeltaTime : Time::deltaTime;
    if (e.delayLeft > 0) {
      e.delayLeft -= dt;
      if (e.delayLeft > kEndSlack) return;
      // Time past the end of the delay goes to the first leg: with 0.010 s left and a 0.016 s
      // frame, the tween starts 0.006 s in.
      dt = std::max(0.0, -e.delayLeft);
      e.delayLeft = 0;
    }
    if (!e.started) Begin(e);
    e.elapsed += dt;

    bool finished = false;
    // Each pass completes one leg, until the time left falls inside a leg. For a plain loop of 0.1
    // s with 0.25 s elapsed, two legs end and the third is shown at 0.05 / 0.1 = 0.5. A duration
    // of 0 never reaches the division.
    for (int runs = 0;; ++runs) {
      if (e.elapsed + kEndSlack < e.duration) {
        Apply(e, static_cast<float>(e.elapsed / e.duration));
        break;
      }
      double leftover = std::max(0.0, e.elapsed - e.duration);
      Apply(e, 1.0f);
      if (e.loop == LoopType::None) {
        finished = true;
        break;
      }
      bool runDone = true;
      if (e.loop == LoopType::PingPong) {
        runDone = e.backward;
        e.backward = !e.backward;
      }
      // A ping-pong run counts only when its back leg ends, so a count of 2 plays four legs. An
      // endless loop keeps runsLeft at -1 and never gets to the decrement.
      if (runDone && e.runsLeft > 0 && --e.runsLeft == 0) {
        finished = true;
        break;
      }
      e.elapsed = leftover;
      // Ended right on the boundary: this frame shows the leg's end, the next leg starts
      // next frame.
      if (leftover <= kEndSlack) break;
      // With a duration of 0 the leftover never shrinks, so an endless loop would hang here
      // without the cap. The remaining time is dropped.
      if (runs >= kMaxRunsPerFrame) {
        e.elapsed = 0;
        break;
      }
    }

    if (e.onUpdate) {
      float value = e.lastScalar;
      Call("onUpdate", [&] { e.onUpdate(value); });
    }
    // The two kinds left out have no full vector to report: RotateAround never writes lastVector,
    // and a float value uses only its x.
    if (e.onUpdateVector && e.kind != Kind::RotateAround && e.kind != Kind::Value) {
      glm::vec3 value = e.lastVector;
      Call("onUpdate", [&] { e.onUpdateVector(value); });
    }
    if (!finished || e.dead) return;
    // Stopped before onComplete runs, so inside the callback the handle already reads as ended and
    // cancelling it cannot call onComplete a second time.
    Kill(e);
    if (!Alive(e)) return;  // an onUpdate destroyed the target
    if (e.onComplete) {
      auto fn = std::move(e.onComplete);
      Call("onComplete", fn);
    }
  }

  std::vector<std::unique_ptr<Entry>> entries_;     // creation order
  std::vector<std::unique_ptr<Entry>> added_;       // created while advancing
  std::unordered_map<std::uint64_t, Entry*> byId_;  // live tweens only
  std::uint64_t nextId_ = 1;
  bool advancing_ = false;
};

Entry* Live(std::uint64_t id) { return id == 0 ? nullptr : Scheduler::Get().Find(id); }

// A property tween needs an object; a failed call returns an empty handle.
Entry* CreateOn(Kind kind, GameObject* go, float seconds, const char* call) {
  if (!go) {
    Debug::Log(std::string("Tween::") + call + " on a null object; nothing to animate");
    return nullptr;
  }
  if (go->isBeingDestroyed()) return nullptr;  // it would die before its first frame
  return Scheduler::Get().Create(kind, go, seconds, call);
}

}  // namespace

// ---- handle ----

bool TweenHandle::isRunning() const { return Tween::IsRunning(*this); }

TweenHandle& TweenHandle::setDelay(float seconds) {
  if (Entry* e = Live(id_)) {
    if (!(seconds >= 0.0f)) {
      Debug::Log("Tween setDelay: bad delay " + std::to_string(seconds) + ", using 0");
      seconds = 0;
    }
    // Before the start this replaces whatever delay is left; a tween that has begun ignores it.
    if (!e->started) e->delayLeft = seconds;
  }
  return *this;
}

TweenHandle& TweenHandle::setEase(Ease ease) {
  if (Entry* e = Live(id_)) e->ease = ease;
  return *this;
}

TweenHandle& TweenHandle::setLoop(LoopType type, int count) {
  if (Entry* e = Live(id_)) {
    e->loop = type;
    e->runsLeft = count >= 1 ? count : -1;
  }
  return *this;
}

TweenHandle& TweenHandle::setIgnoreTimeScale(bool ignore) {
  if (Entry* e = Live(id_)) e->ignoreTimeScale = ignore;
  return *this;
}

TweenHandle& TweenHandle::setFrom(const glm::vec3& from) {
  if (Entry* e = Live(id_)) {
    switch (e->kind) {
      case Kind::Scale:
      case Kind::MoveLocal:
      case Kind::MoveBy:
      case Kind::Value3:
        e->from = from;
        e->fromSet = true;
        Scheduler::Get().ApplyFrom(*e);
        break;
      default: Debug::Log("Tween setFrom(vec3): this tween has no vector start; ignored");
    }
  }
  return *this;
}

TweenHandle& TweenHandle::setFrom(float from) {
  if (Entry* e = Live(id_)) {
    if (e->kind == Kind::Value) {
      e->from = glm::vec3(from, 0.0f, 0.0f);
      e->fromSet = true;
    } else {
      Debug::Log("Tween setFrom(float): only a float ValueTo has a float start; ignored");
    }
  }
  return *this;
}

TweenHandle& TweenHandle::setOnComplete(std::function<void()> onComplete) {
  if (Entry* e = Live(id_)) e->onComplete = std::move(onComplete);
  return *this;
}

// What the callback receives depends on the kind: the value itself for a float ValueTo, the
// degrees turned for RotateAround, the punch level for PunchScale, and eased progress for the
// others.
TweenHandle& TweenHandle::setOnUpdate(std::function<void(float)> onUpdate) {
  if (Entry* e = Live(id_)) e->onUpdate = std::move(onUpdate);
  return *this;
}

TweenHandle& TweenHandle::setOnUpdateVector(std::function<void(const glm::vec3&)> onUpdate) {
  if (Entry* e = Live(id_)) e->onUpdateVector = std::move(onUpdate);
  return *this;
}

// ---- tweens ----

namespace {
Entry* Vector(Kind kind, GameObject* go, const glm::vec3& to, float seconds, const char* call) {
  Entry* e = CreateOn(kind, go, seconds, call);
  if (e) e->to = to;
  return e;
}
}  // namespace

TweenHandle Tween::ScaleTo(GameObject* go, const glm::vec3& to, float seconds) {
  Entry* e = Vector(Kind::Scale, go, to, seconds, "ScaleTo");
  return e ? TweenHandle(e->id) : TweenHandle();
}

// The end is the scale at the moment of the call, read before the start value is written. Called
// while another scale tween is running, it takes the in-between scale as its end.
TweenHandle Tween::ScaleFrom(GameObject* go, const glm::vec3& from, float seconds) {
  if (!go) {
    Debug::Log("Tween::ScaleFrom on a null object; nothing to animate");
    return {};
  }
  return ScaleFromTo(go, from, go->transform()->localScale(), seconds);
}

TweenHandle Tween::ScaleFromTo(GameObject* go, const glm::vec3& from, const glm::vec3& to,
                               float seconds) {
  return ScaleTo(go, to, seconds).setFrom(from);
}

// The amount is added to the starting scale: from 1, an amount of 0.2 peaks at about 1.2 and
// returns to exactly 1.
TweenHandle Tween::PunchScale(GameObject* go, const glm::vec3& amount, float seconds) {
  Entry* e = CreateOn(Kind::Punch, go, seconds, "PunchScale");
  if (!e) return {};
  e->param = amount;
  return TweenHandle(e->id);
}

TweenHandle Tween::MoveLocal(GameObject* go, const glm::vec3& to, float seconds) {
  Entry* e = Vector(Kind::MoveLocal, go, to, seconds, "MoveLocal");
  return e ? TweenHandle(e->id) : TweenHandle();
}

TweenHandle Tween::MoveBy(GameObject* go, const glm::vec3& delta, float seconds) {
  Entry* e = CreateOn(Kind::MoveBy, go, seconds, "MoveBy");
  if (!e) return {};
  e->param = delta;
  return TweenHandle(e->id);
}

// Each angle is interpolated as a plain number, with no shortest way round: 0 to 720 makes two
// full turns, and a start that reads 350 goes back through 340 degrees to reach 10.
TweenHandle Tween::RotateTo(GameObject* go, const glm::vec3& eulerDegrees, float seconds) {
  Entry* e = Vector(Kind::RotateEuler, go, eulerDegrees, seconds, "RotateTo");
  return e ? TweenHandle(e->id) : TweenHandle();
}

TweenHandle Tween::RotateAxisTo(GameObject* go, EulerAxis axis, float degrees, float seconds) {
  Entry* e = CreateOn(Kind::RotateEuler, go, seconds, "RotateAxisTo");
  if (!e) return {};
  // The other two components of `to` stay unset here; Begin fills them from the object's angles.
  int index = axis == EulerAxis::X ? 0 : axis == EulerAxis::Y ? 1 : 2;
  for (int i = 0; i < 3; ++i) e->axisMask[i] = i == index;
  e->to[index] = degrees;
  return TweenHandle(e->id);
}

TweenHandle Tween::RotateAround(GameObject* go, const glm::vec3& localAxis, float degrees,
                                float seconds) {
  Entry* e = CreateOn(Kind::RotateAround, go, seconds, "RotateAround");
  if (!e) return {};
  float length = glm::length(localAxis);
  // Written as a negation so that a NaN length also takes the fallback. The axis must have unit
  // length for glm::angleAxis: (3,0,4) becomes (0.6,0,0.8).
  if (!(length > 1e-6f)) {
    Debug::Log("Tween::RotateAround: zero axis, turning about the object's y axis");
    e->param = glm::vec3(0, 1, 0);
  } else {
    e->param = localAxis / length;
  }
  e->degrees = degrees;
  return TweenHandle(e->id);
}

TweenHandle Tween::ValueTo(GameObject* go, float from, float to, float seconds) {
  return MakeValue(go, glm::vec3(from, 0, 0), glm::vec3(to, 0, 0), seconds, false);
}

TweenHandle Tween::ValueTo(GameObject* go, const glm::vec3& from, const glm::vec3& to,
                           float seconds) {
  return MakeValue(go, from, to, seconds, true);
}

// Bypasses CreateOn because a null object is allowed here: such a tween runs until it ends or is
// cancelled, while one with an object stops along with it.
TweenHandle Tween::MakeValue(GameObject* go, const glm::vec3& from, const glm::vec3& to,
                             float seconds, bool vector) {
  if (go && go->isBeingDestroyed()) return {};
  Entry* e = Scheduler::Get().Create(vector ? Kind::Value3 : Kind::Value, go, seconds, "ValueTo");
  e->from = from;
  e->to = to;
  e->fromSet = true;
  return TweenHandle(e->id);
}

// ---- queries and cancelling ----

int Tween::Count(const GameObject* go) { return go ? Scheduler::Get().CountWhere(go) : 0; }

int Tween::CountAll() { return Scheduler::Get().CountWhere(nullptr); }

// True during the delay as well. The target is checked too, because an entry is not killed until
// the next step or the destroy hook notices that its object is going.
bool Tween::IsRunning(TweenHandle handle) {
  Entry* e = Live(handle.id());
  if (!e) return false;
  if (!e->owned) return true;
  const GameObject* go = e->target.get();
  return go && !go->isBeingDestroyed();
}

void Tween::Cancel(const GameObject* go, bool callOnComplete) {
  // Without this, null would match the tweens whose target has already gone.
  if (!go) return;
  Scheduler::Get().CancelWhere([go](const Entry& e) { return e.owned && e.target.get() == go; },
                               callOnComplete);
}

void Tween::Cancel(const GameObject* go, TweenChannel channel, bool callOnComplete) {
  if (!go) return;
  Scheduler::Get().CancelWhere(
      [go, channel](const Entry& e) {
        return e.owned && e.target.get() == go && e.channel == channel;
      },
      callOnComplete);
}

void Tween::Cancel(TweenHandle handle, bool callOnComplete) {
  if (handle.id() != 0) Scheduler::Get().CancelOne(handle.id(), callOnComplete);
}

// Reaches tweens without a target too, which the calls taking an object cannot, and runs no
// onComplete.
void Tween::CancelAll() {
  Scheduler::Get().CancelWhere([](const Entry&) { return true; }, false);
}

}  // namespace tov
