/*
 * Carries a share from request to result and works out where the desktop's picture copies go.
 * Share records the request and tests its target package, then either finishes through Report or
 * queues it with Ask. Answer takes the oldest queued request, lets the subclass's Deliver act on a
 * yes, and passes the outcome to Report, which logs it before handing the callback to the
 * executor. The folder functions at the end supply the destination when the settings name none.
 */
#include "platform/services/share_sheet.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/services/fd_write.h"
#include "platform/services/services.h"

namespace tov {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxNameTries = 1000;  // "shot-2.png" ... "shot-1000.png", then give up

// The number goes before the last extension only: "shot.png" with n = 2 gives "shot-2.png", and
// "a.b.png" gives "a.b-2.png". The first try keeps the name unchanged.
std::string CandidateName(const std::string& fileName, int n) {
  if (n <= 1) return fileName;
  const fs::path p(fileName);
  return p.stem().string() + "-" + std::to_string(n) + p.extension().string();
}

bool Installed(const PackageTest& test, std::string_view packageName) {
  return test ? test(packageName) : Services::NativeBridge().IsInstalled(packageName);
}

using services_detail::WriteAll;

std::optional<std::string> DefaultEnv(const char* name) {
  const char* value = std::getenv(name);
  // Building a std::string from null is undefined, so an unset variable becomes nullopt. One set
  // to nothing comes back as "", and callers must handle both.
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::string_view NameOf(ShareResult result) {
  switch (result) {
    case ShareResult::Unknown: return "unknown";
    case ShareResult::Shared: return "shared";
    case ShareResult::NotShared: return "not_shared";
  }
  return "unknown";
}

// Compares against NameOf, so the two directions cannot disagree. The match is exact, so "Shared"
// gives nullopt, and a new enumerator must be added to this list to be parsed.
std::optional<ShareResult> ParseShareResult(std::string_view text) {
  for (ShareResult r : {ShareResult::Unknown, ShareResult::Shared, ShareResult::NotShared})
    if (NameOf(r) == text) return r;
  return std::nullopt;
}

void RecordShare(EventLog* events, const ShareRequest& r) {
  if (!events) return;
  events->Append({{"kind", "share"},
                  {"file", r.filePath},
                  {"subject", r.subject},
                  {"text", r.text},
                  {"target", r.targetPackage}});
}

void RecordShareResult(EventLog* events, ShareResult result) {
  if (events) events->Append({{"kind", "share_result"}, {"result", std::string(NameOf(result))}});
}

// ---- the dialog's queue ----

DialogShareSheet::DialogShareSheet(MainThreadExecutor postToMainThread, EventLog* events)
    : post_(std::move(postToMainThread)), events_(events) {}

// The derived part is already destroyed here, so Deliver must not be called and the requests end
// as Unknown. The posted callbacks hold no pointer to the sheet and may run after it is gone.
DialogShareSheet::~DialogShareSheet() {
  while (!pending_.empty()) {
    Entry e = std::move(pending_.front());
    pending_.pop_front();
    Report(std::move(e.onResult), ShareResult::Unknown);
  }
}

std::optional<ShareRequest> DialogShareSheet::Pending() const {
  if (pending_.empty()) return std::nullopt;
  return pending_.front().request;
}

bool DialogShareSheet::Answer(bool share) {
  if (pending_.empty()) {
    Debug::Log("share: an answer came with no share pending");
    return false;
  }
  // The entry leaves the queue before anything is reported, so a callback that the executor runs
  // at once sees the next request as pending and may share again.
  Entry e = std::move(pending_.front());
  pending_.pop_front();
  Report(std::move(e.onResult), share ? Deliver(e.request) : ShareResult::NotShared);
  return true;
}

void DialogShareSheet::Ask(ShareRequest request, ShareCallback onResult) {
  pending_.push_back(Entry{std::move(request), std::move(onResult)});
}

void DialogShareSheet::Report(ShareCallback onResult, ShareResult result) {
  RecordShareResult(events_, result);
  // The callback and result are captured by value, without this, so the task does not depend on
  // the sheet's lifetime. An empty callback is skipped, but its result has been recorded.
  if (onResult) post_([cb = std::move(onResult), result] { cb(result); });
}

// ---- desktop ----

DesktopShareSheet::DesktopShareSheet(MainThreadExecutor postToMainThread,
                                     DesktopShareSettings settings)
    : DialogShareSheet(std::move(postToMainThread), settings.events),
      settings_(std::move(settings)) {}

void DesktopShareSheet::Share(ShareRequest request, ShareCallback onResult) {
  // Recorded before the package test, so a refused request still shows in the log as a share
  // followed by its result.
  RecordShare(events(), request);
  if (!request.targetPackage.empty() && !Installed(settings_.isInstalled, request.targetPackage)) {
    Debug::Log("share: " + request.targetPackage + " is not installed; nothing is shared");
    Report(std::move(onResult), ShareResult::NotShared);
    return;
  }
  Ask(std::move(request), std::move(onResult));
}

bool DesktopShareSheet::IsPackageInstalled(std::string_view packageName) {
  return Installed(settings_.isInstalled, packageName);
}

std::string DesktopShareSheet::PicturesFolder() const {
  return settings_.picturesDir.empty() ? PicturesDir() : settings_.picturesDir;
}

ShareResult DesktopShareSheet::Deliver(const ShareRequest& r) {
  // The picture goes first: if its copy fails, the clipboard is left untouched. A missing
  // clipboard, by contrast, does not change the result from Shared.
  if (!r.filePath.empty() && !CopyPicture(r.filePath)) return ShareResult::NotShared;
  if (!r.text.empty()) {
    if (settings_.setClipboard)
      settings_.setClipboard(r.text);
    else
      Debug::Log("share: no clipboard; the text was not copied");
  }
  return ShareResult::Shared;
}

bool DesktopShareSheet::CopyPicture(const std::string& from) {
  std::ifstream in(from, std::ios::binary);
  if (!in) {
    Debug::Log("share: cannot read the picture " + from);
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    Debug::Log("share: cannot read the picture " + from);
    return false;
  }
  const std::string dir = PicturesFolder();
  std::error_code ec;
  // The error is not examined here, since a folder that could not be made shows up as a failed
  // open below, which logs the reason.
  fs::create_directories(dir, ec);
  const std::string name = fs::path(from).filename().string();
  for (int n = 1; n <= kMaxNameTries; ++n) {
    const std::string target = (fs::path(dir) / CandidateName(name, n)).string();
    // O_EXCL: a picture already there is never replaced, even if it appears meanwhile.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      // Only a taken name is worth another try. Other errors, such as a denied permission, would
      // most likely repeat for each candidate.
      if (errno == EEXIST) continue;
      Debug::Log("share: cannot create " + target + ": " + std::strerror(errno));
      return false;
    }
    const bool ok = WriteAll(fd, bytes.data(), bytes.size());
    // Closed even after a failed write so the descriptor is not leaked, and checked because some
    // file systems report write errors only at close. Either failure removes the partial file.
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed) {
      ::unlink(target.c_str());
      Debug::Log("share: cannot write " + target);
      return false;
    }
    lastCopied_ = target;
    Debug::Log("share: picture saved to " + target);
    return true;
  }
  Debug::Log("share: no free name for " + name + " in " + dir);
  return false;
}

// ---- scripted ----

ScriptedShareSheet::ScriptedShareSheet(MainThreadExecutor postToMainThread, EventLog* events,
                                       PackageTest isInstalled)
    : DialogShareSheet(std::move(postToMainThread), events), isInstalled_(std::move(isInstalled)) {}

void ScriptedShareSheet::Share(ShareRequest request, ShareCallback onResult) {
  RecordShare(events(), request);
  // Copied before the request is moved on below, and before the package test, so refused requests
  // are listed too. That refusal takes precedence over the scripted result.
  requests_.push_back(request);
  if (!request.targetPackage.empty() && !Installed(isInstalled_, request.targetPackage)) {
    Debug::Log("share: " + request.targetPackage + " is not installed; nothing is shared");
    Report(std::move(onResult), ShareResult::NotShared);
  } else if (askPlayer_) {
    Ask(std::move(request), std::move(onResult));
  } else {
    Report(std::move(onResult), result_);
  }
}

bool ScriptedShareSheet::IsPackageInstalled(std::string_view packageName) {
  return Installed(isInstalled_, packageName);
}

// ---- folders ----

std::optional<std::string> ParseUserDirsPictures(std::string_view text, std::string_view home) {
  std::optional<std::string> found;
  constexpr std::string_view kKey = "XDG_PICTURES_DIR";
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    // Without a newline eol is npos, so substr takes the whole remainder and the next statement
    // empties text, ending the loop.
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);

    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // Requiring '=' next also rejects longer names that merely start with the key, such as
    // XDG_PICTURES_DIRS.
    if (line.empty() || line.front() != '=') continue;
    line.remove_prefix(1);
    if (line.empty() || line.front() != '"') continue;
    line.remove_prefix(1);
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      // A backslash keeps the following character literally, so an escaped quote does not end the
      // value. Whatever follows the closing quote is ignored.
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    // A malformed line is skipped, leaving a value found on an earlier line in force.
    if (!closed) continue;
    std::string path;
    // The character after $HOME must be a slash or the end, so "$HOMES/x" is refused. With home
    // "/home/u", "$HOME/Pics" becomes "/home/u/Pics".
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
      if (home.empty()) continue;
      path = std::string(home) + value.substr(5);
    } else if (!value.empty() && value.front() == '/') {
      path = value;
    } else {
      continue;
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // Both sides lose trailing slashes before the comparison: with home "/home/u", "$HOME/"
    // expands to "/home/u/", is trimmed to "/home/u" and counts as home itself.
    std::string homeTrimmed(home);
    while (homeTrimmed.size() > 1 && homeTrimmed.back() == '/') homeTrimmed.pop_back();
    // The later line wins, as when the file is sourced; pointing at home disables the folder.
    found = path == homeTrimmed ? std::nullopt : std::optional<std::string>(path);
  }
  return found;
}

std::string PicturesDir(const EnvLookup& getenv) {
  const EnvLookup env = getenv ? getenv : EnvLookup(DefaultEnv);
  if (auto direct = env("XDG_PICTURES_DIR"); direct && !direct->empty() && direct->front() == '/')
    return *direct;
  const std::string home = env("HOME").value_or("");
  std::string config = env("XDG_CONFIG_HOME").value_or("");
  // A relative XDG_CONFIG_HOME is treated as unset. With no home either, config stays empty and
  // the file lookup is skipped.
  if (config.empty() || config.front() != '/') config = home.empty() ? "" : home + "/.config";
  if (!config.empty()) {
    std::ifstream in(config + "/user-dirs.dirs");
    if (in) {
      const std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
      if (auto dir = ParseUserDirsPictures(text, home)) return *dir;
    }
  }
  // Nothing checks that the folder exists; CopyPicture tries to create it when a picture is
  // shared.
  if (!home.empty()) return home + "/Pictures";
  return Paths::InDataDir("Pictures");
}

}  // namespace tov
