#pragma once
// The bridge to the phone's package manager: which apps are installed. A desktop has none,
// unless the setting TOVRANE_INSTALLED_PACKAGES (comma-separated package names) lists some
// or the automation driver sets them. Reached through Services::NativeBridge().
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tov {

class NativeBridge {
 public:
  virtual ~NativeBridge() = default;
  // Fetched afresh on every call.
  virtual std::vector<std::string> InstalledPackages() const = 0;
  // True when an installed package has exactly this name.
  virtual bool IsInstalled(std::string_view packageName) const;
};

class DesktopNativeBridge final : public NativeBridge {
 public:
  // The list from $TOVRANE_INSTALLED_PACKAGES (none when unset).
  DesktopNativeBridge();
  explicit DesktopNativeBridge(std::vector<std::string> installed);

  std::vector<std::string> InstalledPackages() const override;
  void SetInstalled(std::vector<std::string> installed);

  // "a, b,,c " -> {"a", "b", "c"}: blanks trimmed, empty entries dropped.
  static std::vector<std::string> ParseList(std::string_view commaSeparated);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> installed_;
};

}  // namespace tov
