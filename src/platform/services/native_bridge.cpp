/*
 * Answers which apps are installed from a plain list of names. The desktop bridge fills that list
 * from the environment or from its caller, and the base class's IsInstalled searches whatever
 * InstalledPackages returns.
 */
#include "platform/services/native_bridge.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tov {

bool NativeBridge::IsInstalled(std::string_view packageName) const {
  // Searches its own copy, so a SetInstalled on another thread cannot change the list during the
  // search.
  const std::vector<std::string> installed = InstalledPackages();
  return std::find(installed.begin(), installed.end(), packageName) != installed.end();
}

DesktopNativeBridge::DesktopNativeBridge() {
  if (const char* setting = std::getenv("TOVRANE_INSTALLED_PACKAGES"))
    installed_ = ParseList(setting);
}

DesktopNativeBridge::DesktopNativeBridge(std::vector<std::string> installed)
    : installed_(std::move(installed)) {}

std::vector<std::string> DesktopNativeBridge::InstalledPackages() const {
  // The copy is made while the lock is held; the caller then owns it.
  std::lock_guard lock(mutex_);
  return installed_;
}

void DesktopNativeBridge::SetInstalled(std::vector<std::string> installed) {
  std::lock_guard lock(mutex_);
  installed_ = std::move(installed);
}

std::vector<std::string> DesktopNativeBridge::ParseList(std::string_view text) {
  std::vector<std::string> out;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (true) {
    const std::size_t comma = text.find(',');
    // Without a comma, substr(0, npos) takes all the remaining text, and the loop ends after this
    // item. "a, b" gives "a", then " b" trimmed to "b".
    std::string_view item = text.substr(0, comma);
    while (!item.empty() && blank(item.front())) item.remove_prefix(1);
    while (!item.empty() && blank(item.back())) item.remove_suffix(1);
    if (!item.empty()) out.emplace_back(item);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace tov
