#pragma once
// The share sheet of the browser build. Where the browser has a share sheet of its own
// (navigator.share) the request goes there: with the picture as a PNG file where the
// browser accepts files, the text, and the text's closing link as the share's URL. The
// browser's answer is the result: shared, or not shared when the player cancelled or the
// browser refused. Where it has none, the picture is downloaded and the text copied to the
// clipboard, the browser's equivalent of the desktop's saved picture: that is Shared.
//
// The browser's share sheet opens only in answer to the player's tap: Share must be
// called soon after the tap (a browser allows a few seconds), which the game's share
// buttons do. Results come back on the main thread through the executor, never inside
// Share; shares still unanswered when the sheet goes away report Unknown.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/services/event_log.h"
#include "platform/services/executor.h"
#include "platform/services/share_sheet.h"

namespace tov {

class WebShareSheet final : public ShareSheet {
 public:
  WebShareSheet(MainThreadExecutor postToMainThread, EventLog* events = nullptr,
                PackageTest isInstalled = {});
  ~WebShareSheet() override;
  WebShareSheet(const WebShareSheet&) = delete;
  WebShareSheet& operator=(const WebShareSheet&) = delete;

  void Share(ShareRequest request, ShareCallback onResult) override;
  // A browser cannot aim at one app: only what the bridge lists (normally nothing).
  bool IsPackageInstalled(std::string_view packageName) override;

  // Shares handed to the browser and not yet answered.
  std::size_t Outstanding() const;

  // The browser's answer to share `id`; unknown ids are ignored. Any thread.
  static void Answer(int id, ShareResult result);

 private:
  void Finish(ShareCallback onResult, ShareResult result);

  MainThreadExecutor post_;
  EventLog* events_;
  PackageTest isInstalled_;
};

// A share's text as the browser takes it: a web link closing the text becomes the URL and
// leaves the text; a link anywhere else stays where it is.
struct WebShareText {
  std::string text;
  std::string url;
};
WebShareText SplitClosingLink(std::string_view text);

}  // namespace tov
