/*
 * Rethrows the exception being handled to learn its type; outside a catch block the bare throw
 * would end the process.
 */
#include "platform/core/guard.h"

#include <exception>

#include "platform/core/log.h"

namespace tov {

std::string CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown";
  }
}

void detail::LogCurrentException(std::string_view what) {
  Debug::Log("Exception in " + std::string(what) + ": " + CurrentExceptionText());
}

}  // namespace tov
