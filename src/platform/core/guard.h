#pragma once
// Calling game code from the engine (hooks, handlers, listeners, routines, delayed calls):
// whatever it throws is written to the log and swallowed, so the frame goes on and the
// player never sees an error. Every such call goes through Guard.
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tov {

// Inside a catch block: the message of the exception being handled ("unknown" when it is
// not a std::exception).
std::string CurrentExceptionText();

namespace detail {
// Inside a catch block: logs "Exception in <what>: <message>".
void LogCurrentException(std::string_view what);
}  // namespace detail

// Runs `fn()`. Returns false when it threw, after logging "Exception in <what>: <message>".
// `what` is a text, or a callable that makes one, called only when something was thrown
// (so a hot path builds no string).
template <class What, class F>
bool Guard(const What& what, F&& fn) {
  try {
    std::forward<F>(fn)();
    return true;
  } catch (...) {
    if constexpr (std::is_invocable_v<const What&>)
      detail::LogCurrentException(what());
    else
      detail::LogCurrentException(what);
    return false;
  }
}

}  // namespace tov
