/*
 * Hands a share to the page and brings its later answer back through the executor. Share checks
 * the target and the picture, files the callback in a process-wide registry under a new id, and
 * calls the page; tov_web_share_done leads to Answer, which takes the entry out and posts the
 * callback. Refusals before that point skip the registry and go through Finish. The registry's
 * mutex guards both entries and ids, and an entry leaves under it, so a callback is posted at most
 * once.
 */
#include "platform/services/web/web_share_sheet.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/links.h"
#include "platform/services/services.h"
#include "platform/services/web/browser.h"

namespace tov {
namespace {

constexpr int kShared = 1;  // the codes of tov_web_share_done
constexpr int kNotShared = 2;

// Shares the browser has not answered yet, by the id it was given. The answer arrives on
// the page's thread, which may not be the game's.
struct OutShare {
  // Not owned; valid as long as the entry exists, because the sheet's destructor erases its
  // entries.
  WebShareSheet* owner;
  ShareCallback onResult;
};
// One for all sheets: ids count up across them, so an id alone finds the share and its owner.
struct Registry {
  std::mutex mutex;
  std::map<int, OutShare> shares;
  int nextId = 1;
};
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// Records the result and hands it to the main thread, never inside the caller.
void Report(const MainThreadExecutor& post, EventLog* events, ShareCallback onResult,
            ShareResult result) {
  // Recorded at once on the calling thread, even when there is no callback to post.
  RecordShareResult(events, result);
  if (onResult) post([cb = std::move(onResult), result] { cb(result); });
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The picture's bytes when they are a PNG; nullopt (logged) otherwise.
std::optional<std::vector<std::uint8_t>> ReadPng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reading to the end through the iterators sets no flag on the stream, so an empty file passes
  // here and fails the size test below.
  if (!in || in.bad()) {
    Debug::Log("share: cannot read the picture " + path);
    return std::nullopt;
  }
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Size comes first so that std::equal never reads past a short file; the upper bound is there
  // because the page takes the size as an int.
  if (bytes.size() < sizeof kSignature || bytes.size() > INT_MAX ||
      !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin())) {
    Debug::Log("share: the picture " + path + " is not a PNG");
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

WebShareText SplitClosingLink(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsSpace(text[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && !IsSpace(text[start - 1])) --start;
  const std::string_view last = text.substr(start, end - start);
  if (!Links::IsWebPage(last)) return {std::string(text), ""};
  while (start > 0 && IsSpace(text[start - 1])) --start;
  return {std::string(text.substr(0, start)), std::string(last)};
}

WebShareSheet::WebShareSheet(MainThreadExecutor postToMainThread, EventLog* events,
                             PackageTest isInstalled)
    : post_(std::move(postToMainThread)), events_(events), isInstalled_(std::move(isInstalled)) {}

// Entries are taken out under the lock and answered after it, so no executor runs with the mutex
// held. A browser answer arriving later finds no entry and is dropped.
WebShareSheet::~WebShareSheet() {
  std::vector<ShareCallback> unanswered;
  {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    for (auto it = r.shares.begin(); it != r.shares.end();) {
      if (it->second.owner != this) {
        ++it;
        continue;
      }
      unanswered.push_back(std::move(it->second.onResult));
      it = r.shares.erase(it);
    }
  }
  for (ShareCallback& onResult : unanswered) Finish(std::move(onResult), ShareResult::Unknown);
}

void WebShareSheet::Share(ShareRequest request, ShareCallback onResult) {
  // Before the checks, so a share refused below is in the event log too.
  RecordShare(events_, request);
  if (!request.targetPackage.empty() && !IsPackageInstalled(request.targetPackage)) {
    Debug::Log("share: " + request.targetPackage + " is not installed; nothing is shared");
    Finish(std::move(onResult), ShareResult::NotShared);
    return;
  }
  std::vector<std::uint8_t> png;
  if (!request.filePath.empty()) {
    std::optional<std::vector<std::uint8_t>> read = ReadPng(request.filePath);
    if (!read) {
      Finish(std::move(onResult), ShareResult::NotShared);
      return;
    }
    png = std::move(*read);
  }
  const WebShareText split = SplitClosingLink(request.text);
  const std::string fileName = std::filesystem::path(request.filePath).filename().string();
  int id = 0;
  {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    id = r.nextId++;
    // Filed before the page is called: an answer given inside that call would otherwise find no
    // entry and be lost.
    r.shares.emplace(id, OutShare{this, std::move(onResult)});
  }
  // Not under the lock: a browser without a share sheet answers at once.
  tov_web_share(id, request.subject.c_str(), split.text.c_str(), split.url.c_str(), png.data(),
                static_cast<int>(png.size()), fileName.c_str());
}

bool WebShareSheet::IsPackageInstalled(std::string_view packageName) {
  return isInstalled_ ? isInstalled_(packageName)
                      : Services::NativeBridge().IsInstalled(packageName);
}

std::size_t WebShareSheet::Outstanding() const {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  std::size_t n = 0;
  for (const auto& [id, share] : r.shares) n += share.owner == this ? 1 : 0;
  return n;
}

void WebShareSheet::Answer(int id, ShareResult result) {
  ShareCallback onResult;
  MainThreadExecutor post;
  EventLog* events = nullptr;
  {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    const auto it = r.shares.find(id);
    // Happens on a second answer to the same id, or once the owning sheet is gone.
    if (it == r.shares.end()) {
      Debug::Log("share: an answer came for share " + std::to_string(id) + ", which is not out");
      return;
    }
    onResult = std::move(it->second.onResult);
    // Copied while the owner is certainly alive: it may go away once the lock is let go.
    post = it->second.owner->post_;
    events = it->second.owner->events_;
    r.shares.erase(it);
  }
  Report(post, events, std::move(onResult), result);
}

void WebShareSheet::Finish(ShareCallback onResult, ShareResult result) {
  Report(post_, events_, std::move(onResult), result);
}

}  // namespace tov

extern "C" EMSCRIPTEN_KEEPALIVE void tov_web_share_done(int id, int result) {
  using tov::ShareResult;
  // Codes other than the two known ones become Unknown.
  tov::WebShareSheet::Answer(id, result == tov::kShared      ? ShareResult::Shared
                                 : result == tov::kNotShared ? ShareResult::NotShared
                                                             : ShareResult::Unknown);
}
