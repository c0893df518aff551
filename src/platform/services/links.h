#pragma once
// Opening links outside the game. Only web pages (http, https) and the store and social
// app deep links the game builds (market:, amzn:, fb:) are opened; anything else (file:,
// javascript:, relative paths, empty text, spaces, control or non-ASCII characters) is
// refused and logged. Main thread.
#include <functional>
#include <string>
#include <string_view>

namespace tov {

struct Links {
  // Hands the URL to the system; true when it was taken. Production: SDL_OpenURL.
  using Opener = std::function<bool(const std::string& url)>;
  static constexpr std::size_t kMaxLength = 2048;  // bytes

  // True when the URL was allowed and the opener took it.
  static bool Open(std::string_view url);
  // Whether Open would hand the URL on; `why` receives the reason for a refusal.
  static bool IsAllowed(std::string_view url, std::string* why = nullptr);
  // An allowed http or https link: what a browser can open.
  static bool IsWebPage(std::string_view url);
  // Replaces the opener (tests); an empty one restores the system's.
  static void SetOpener(Opener opener);
};

}  // namespace tov
