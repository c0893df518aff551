#pragma once
// The share sheet: hands a picture and a text to another app. Reached through
// Services::Share(). Calls are made on the main thread; the result callback always runs on
// the main thread, through the main-thread executor, never inside Share itself.
//
// A share aimed at one app (targetPackage) whose package is not installed is not offered to
// anyone: it reports NotShared and logs why. (The game tests the package first and only aims
// at an installed app, so this is the fallback for a caller that did not.)
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/event_log.h"
#include "platform/services/executor.h"

namespace tov {

enum class ShareResult { Unknown, Shared, NotShared };

std::string_view NameOf(ShareResult result);  // "unknown", "shared", "not_shared"
std::optional<ShareResult> ParseShareResult(std::string_view text);

struct ShareRequest {
  std::string filePath;       // absolute path of the attached picture; "" for none
  std::string subject;        // may be empty
  std::string text;           // may be empty
  std::string targetPackage;  // the one app to share to; "" lets the player choose
};

using ShareCallback = std::function<void(ShareResult)>;
// Answers "is this package installed?"; an empty one asks Services::NativeBridge().
using PackageTest = std::function<bool(std::string_view)>;

class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  virtual void Share(ShareRequest request, ShareCallback onResult) = 0;
  virtual bool IsPackageInstalled(std::string_view packageName) = 0;
};

// Recorded to the event log by every implementation when one is given:
//   {"kind":"share","file":F,"subject":S,"text":T,"target":P}   at the request
//   {"kind":"share_result","result":"shared"|"not_shared"|"unknown"}   at the answer
// Both do nothing without a log.
void RecordShare(EventLog* events, const ShareRequest& request);
void RecordShareResult(EventLog* events, ShareResult result);

// A share sheet whose requests wait for the player's answer in the in-game dialog (the
// services overlay shows Pending() and calls Answer()). Requests made while one is pending
// queue behind it; requests still pending when the sheet goes away report Unknown.
class DialogShareSheet : public ShareSheet {
 public:
  ~DialogShareSheet() override;
  DialogShareSheet(const DialogShareSheet&) = delete;
  DialogShareSheet& operator=(const DialogShareSheet&) = delete;

  // The request the dialog should show, oldest first.
  std::optional<ShareRequest> Pending() const;
  std::size_t PendingCount() const { return pending_.size(); }
  // The dialog's Share (true) or Cancel (false) for the oldest pending request. False when
  // nothing is pending.
  bool Answer(bool share);

 protected:
  DialogShareSheet(MainThreadExecutor postToMainThread, EventLog* events);
  // Queues the request for the dialog.
  void Ask(ShareRequest request, ShareCallback onResult);
  // Records the result and runs the callback through the executor, never inside the caller.
  void Report(ShareCallback onResult, ShareResult result);
  EventLog* events() const { return events_; }

 private:
  // What the player's Share does with the request: Shared, or NotShared when that failed.
  virtual ShareResult Deliver(const ShareRequest& request) = 0;

  struct Entry {
    ShareRequest request;
    ShareCallback onResult;
  };
  MainThreadExecutor post_;
  EventLog* events_;
  std::deque<Entry> pending_;
};

struct DesktopShareSettings {
  // Where shared pictures are copied; "" resolves the user's pictures folder (PicturesDir).
  std::string picturesDir;
  // Puts the shared text on the clipboard (production: SDL_SetClipboardText). Empty: the
  // text is not copied, which is logged.
  std::function<void(const std::string&)> setClipboard;
  PackageTest isInstalled;
  EventLog* events = nullptr;
};

// The desktop share sheet: each request waits for the in-game dialog. Share copies the
// picture into the pictures folder under a name that replaces nothing, puts the text on the
// clipboard and reports Shared; Cancel reports NotShared.
class DesktopShareSheet final : public DialogShareSheet {
 public:
  DesktopShareSheet(MainThreadExecutor postToMainThread, DesktopShareSettings settings);

  void Share(ShareRequest request, ShareCallback onResult) override;
  bool IsPackageInstalled(std::string_view packageName) override;

  // Where the last successful Share copied its picture; "" before any.
  const std::string& LastCopiedPicture() const { return lastCopied_; }
  std::string PicturesFolder() const;

 private:
  ShareResult Deliver(const ShareRequest& request) override;
  bool CopyPicture(const std::string& from);

  DesktopShareSettings settings_;
  std::string lastCopied_;
};

// The share sheet double for the automation driver and game tests: answers every share
// with the result last set (NotShared until set), through the executor; or, once told to
// ask the player, leaves each share to the in-game dialog, whose Share reports Shared
// without copying anything out.
class ScriptedShareSheet final : public DialogShareSheet {
 public:
  ScriptedShareSheet(MainThreadExecutor postToMainThread, EventLog* events = nullptr,
                     PackageTest isInstalled = {});

  void SetResult(ShareResult result) {
    result_ = result;
    askPlayer_ = false;
  }
  void AskThePlayer() { askPlayer_ = true; }
  ShareResult Result() const { return result_; }
  bool AsksThePlayer() const { return askPlayer_; }
  void Share(ShareRequest request, ShareCallback onResult) override;
  bool IsPackageInstalled(std::string_view packageName) override;
  // Every request received, in order.
  const std::vector<ShareRequest>& Requests() const { return requests_; }

 private:
  ShareResult Deliver(const ShareRequest&) override { return ShareResult::Shared; }

  PackageTest isInstalled_;
  ShareResult result_ = ShareResult::NotShared;
  bool askPlayer_ = false;
  std::vector<ShareRequest> requests_;
};

// The user's pictures folder: $XDG_PICTURES_DIR when absolute, else XDG_PICTURES_DIR from
// $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config/user-dirs.dirs), else ~/Pictures.
// Without a home folder: "Pictures" in the data folder. `getenv` is replaceable for tests.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
std::string PicturesDir(const EnvLookup& getenv = {});
// The XDG_PICTURES_DIR value of a user-dirs.dirs text, with $HOME expanded; nullopt when it
// is absent, malformed, relative, or names the home folder itself (the folder is disabled).
std::optional<std::string> ParseUserDirsPictures(std::string_view fileText, std::string_view home);

}  // namespace tov
