#pragma once
// Tweens: animate a transform's scale, position or rotation, or a plain value, over time.
//
//   Tween::ScaleTo(label, glm::vec3(1), 0.3f).setEase(Ease::Spring).setIgnoreTimeScale(true);
//   Tween::MoveBy(model, {0, 1, 0}, 0.5f).setEase(Ease::Linear).setOnComplete([self = Ref(this)] {
//     if (self) self->MoveBack();
//   });
//
// Rules the game can rely on:
// - A tween belongs to its target object: it is counted and cancelled per object, and it
//   dies silently with it (no more writes, no callbacks) from the moment the object is
//   marked for destruction. ValueTo may have no target; then it lives until it ends.
// - Tweens advance once per frame in the Animate phase, in creation order, by game time
//   (Time::deltaTime) or, with setIgnoreTimeScale(true), by real time, so they also run
//   while the game is paused. A tween created before that phase advances in the same
//   frame; one created during it (from a callback) advances from the next frame.
// - Start values are read when the tween begins, after its delay; a value given with
//   setFrom (or ScaleFrom) is written at once and held through the delay.
// - The last frame writes exactly the end value (the start value at the end of a
//   ping-pong's back leg, and for a punch), then onComplete runs once. Loops with an
//   infinite count never complete.
// - Starting a tween never cancels another, even on the same property: both write every
//   frame and the later-created one wins. Cancel(go, TweenChannel) first when that is
//   not wanted (a panel reopened while its close tween runs).
// - Callbacks run on the frame thread; an exception in one is logged and swallowed.
//   Capture Refs in them, never raw pointers: a tween never outlives its target, but
//   whatever else a callback refers to may be gone by the time it runs.
// - Frame thread only, like the rest of the engine.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>

#include "platform/tween/ease.h"

namespace tov {

class GameObject;

enum class LoopType {
  None,
  Loop,      // jump back to the start value at the end of each run
  PingPong,  // run forward, then backward to the start value
};

// Which property a tween writes; used to cancel selectively.
enum class TweenChannel { Scale, Position, Rotation, Value };

enum class EulerAxis { X, Y, Z };

// An id of a tween; stays safe to use (setters do nothing) after the tween ended or was
// cancelled. Setters can be chained and called again later while the tween runs.
class TweenHandle {
 public:
  TweenHandle() = default;

  std::uint64_t id() const { return id_; }
  // False for the handle of a failed call (null target).
  bool valid() const { return id_ != 0; }
  // True until the tween completes, is cancelled or its target dies.
  bool isRunning() const;

  // Seconds (>= 0) before the tween begins, on the tween's own clock (real time with
  // setIgnoreTimeScale). No effect once it has begun.
  TweenHandle& setDelay(float seconds);
  TweenHandle& setEase(Ease ease);  // default Ease::OutExpo (PunchScale: Ease::Linear)
  // `count`: number of runs (Loop) or of forward-and-back trips (PingPong); any value
  // below 1 means for ever. LoopType::None ignores it.
  TweenHandle& setLoop(LoopType type, int count = -1);
  TweenHandle& setIgnoreTimeScale(bool ignore = true);
  // Start from this value instead of the current one; written at once. For vector tweens
  // (scale, local position, vector value); ignored by rotations and punches.
  TweenHandle& setFrom(const glm::vec3& from);
  TweenHandle& setFrom(float from);  // float ValueTo only
  TweenHandle& setOnComplete(std::function<void()> onComplete);
  // Called after every frame's write. The float form receives the value of a float
  // ValueTo, the degrees turned so far of a RotateAround, and the eased progress (0..1 of
  // the current run) of every other tween.
  TweenHandle& setOnUpdate(std::function<void(float)> onUpdate);
  // Receives the vector written: scale, local position, local Euler angles in degrees (not
  // wrapped, so a 2160-degree spin reads 2160), or a vector ValueTo's value.
  TweenHandle& setOnUpdateVector(std::function<void(const glm::vec3&)> onUpdate);

 private:
  friend class Tween;
  explicit TweenHandle(std::uint64_t id) : id_(id) {}
  std::uint64_t id_ = 0;
};

class Tween {
 public:
  // Local scale to `to` over `seconds` (>= 0).
  static TweenHandle ScaleTo(GameObject* go, const glm::vec3& to, float seconds);
  // Local scale from `from` (written at once) back to the scale the object has now.
  static TweenHandle ScaleFrom(GameObject* go, const glm::vec3& from, float seconds);
  static TweenHandle ScaleFromTo(GameObject* go, const glm::vec3& from, const glm::vec3& to,
                                 float seconds);
  // Kicks the local scale out by about `amount` and lets it swing back to exactly the
  // scale it had. The ease warps time only; the shape is always the punch.
  static TweenHandle PunchScale(GameObject* go, const glm::vec3& amount, float seconds);

  // Local position to `to` (parent space).
  static TweenHandle MoveLocal(GameObject* go, const glm::vec3& to, float seconds);
  // Local position by `delta` given in the object's own axes (its local rotation when the
  // tween begins), in parent units.
  static TweenHandle MoveBy(GameObject* go, const glm::vec3& delta, float seconds);

  // Local Euler angles (degrees, z-x-y as the transform) from their current values to
  // `eulerDegrees`, interpolated per angle without wrapping: a target of 2160 + a turns
  // the object six times more than a target of a.
  static TweenHandle RotateTo(GameObject* go, const glm::vec3& eulerDegrees, float seconds);
  // The same for one local Euler angle; the other two stay as they are at the start.
  static TweenHandle RotateAxisTo(GameObject* go, EulerAxis axis, float degrees, float seconds);
  // Turns by `degrees` (any amount, e.g. several turns) about `localAxis` (the object's own
  // axis, need not be unit length), on top of the rotation it had at the start.
  static TweenHandle RotateAround(GameObject* go, const glm::vec3& localAxis, float degrees,
                                  float seconds);
  static TweenHandle RotateBy(GameObject* go, const glm::vec3& localAxis, float degrees,
                              float seconds) {
    return RotateAround(go, localAxis, degrees, seconds);
  }

  // A value with no property: read it in setOnUpdate. `go` may be null (no owner).
  static TweenHandle ValueTo(GameObject* go, float from, float to, float seconds);
  static TweenHandle ValueTo(GameObject* go, const glm::vec3& from, const glm::vec3& to,
                             float seconds);

  // Running tweens whose target is `go` (delayed ones included).
  static int Count(const GameObject* go);
  static bool IsTweening(const GameObject* go) { return Count(go) > 0; }
  // Every tween, owned or not.
  static int CountAll();
  static bool IsRunning(TweenHandle handle);

  // Stops tweens where they are. With `callOnComplete` each stopped tween's onComplete
  // runs (once) right away.
  static void Cancel(const GameObject* go, bool callOnComplete = false);
  static void Cancel(const GameObject* go, TweenChannel channel, bool callOnComplete = false);
  static void Cancel(TweenHandle handle, bool callOnComplete = false);
  static void CancelAll();

 private:
  static TweenHandle MakeValue(GameObject* go, const glm::vec3& from, const glm::vec3& to,
                               float seconds, bool vector);
};

}  // namespace tov
