#pragma once
// Cooperative routines: C++20 coroutines owned by a component and resumed by the frame
// loop. A routine runs synchronously up to its first wait. It can wait for:
//   co_await NextFrame{};                  after the next frame's updates
//   co_await WaitForSeconds{s};            game time (stands still at time scale 0)
//   co_await WaitForSecondsRealtime{s};    real time
//   co_await WaitForEndOfFrame{};          after this frame's late updates and rendering
//   co_await WaitUntil{[] { return ...; }};
//   co_await OtherRoutine();               runs the other routine inline to its end
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace tov {

namespace detail {
struct RoutineEntry;
enum class WaitKind { None, NextFrame, GameSeconds, RealSeconds, EndOfFrame, Until };
// Records what the running routine waits for; called by the awaitables.
void SetWait(std::coroutine_handle<> leaf, WaitKind kind, double seconds,
             std::function<bool()> predicate);
}  // namespace detail

class Routine {
 public:
  struct promise_type {
    std::coroutine_handle<> continuation;  // the routine that awaits this one, if any

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        if (auto c = h.promise().continuation) return c;
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  Handle Release() { return std::exchange(handle_, {}); }

  // Awaiting a routine runs it inline until it finishes.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
    handle_.promise().continuation = awaiting;
    return handle_;
  }
  void await_resume() const noexcept {}

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const {
    detail::SetWait(h, detail::WaitKind::NextFrame, 0, {});
  }
  void await_resume() const noexcept {}
};

struct WaitForSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const {
    detail::SetWait(h, detail::WaitKind::GameSeconds, seconds, {});
  }
  void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const {
    detail::SetWait(h, detail::WaitKind::RealSeconds, seconds, {});
  }
  void await_resume() const noexcept {}
};

struct WaitForEndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const {
    detail::SetWait(h, detail::WaitKind::EndOfFrame, 0, {});
  }
  void await_resume() const noexcept {}
};

struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const {
    detail::SetWait(h, detail::WaitKind::Until, 0, predicate);
  }
  void await_resume() const noexcept {}
};

// Identifies one started routine, for StopCoroutine.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

}  // namespace tov
