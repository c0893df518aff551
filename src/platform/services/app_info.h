#pragma once
// Who the app is: the name shown to the player, the build's version and the application
// identifier the stores know it by.
#include <string_view>

namespace tov {

struct AppInfo {
  static constexpr std::string_view kDisplayName = "Tovrane";
  static constexpr std::string_view kIdentifier = "com.tovrane.hideandseek";

  static std::string_view DisplayName() { return kDisplayName; }
  static std::string_view Version();  // the project version, "0.1.0"
  static std::string_view Identifier() { return kIdentifier; }
};

}  // namespace tov
