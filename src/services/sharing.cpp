/*
 * Puts a picture in a file, waits until that file exists, then hands it to the share sheet.
 * ShareScreenshotWithText uses a given picture or a screen capture under a fixed name, and its
 * result goes through ShareCallBack to the callback in AppShared. Screenshot takes a separate
 * path: the captured frame is saved under a time-stamped name and shared without touching
 * AppShared. The waiting is done in coroutines, so the callers return at once.
 */
#include "services/sharing.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/render/components.h"
#include "platform/services/app_info.h"
#include "platform/services/files.h"
#include "platform/services/services.h"
#include "services/most_used_method.h"

namespace tov {

namespace {

constexpr std::string_view kFacebookApp = "com.facebook.katana";

// The error_code overload reports a failed lookup without throwing; it counts as a missing file.
bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace

void Sharing::Start() { sharing = this; }

void Sharing::ShareScreenshotWithText(const Image* texture, bool isFB) {
  // delayedShare reads url after its wait, so it is set before the coroutine starts.
  url = MostUsedMethod::Instance()->getRateUsLink();
  const std::string path = Files::PathOf(ScreenshotName);
  if (path.empty()) return;
  // The same name is used again for the next share, so an old file left here would end WaitForFile
  // at once and the old picture could be shared.
  if (FileExists(path)) Files::Delete(ScreenshotName);
  if (texture == nullptr) {
    Graphics::CaptureScreenshot(ScreenshotName);
  } else if (!Files::WriteBytes(ScreenshotName, EncodePng(*texture))) {
    Debug::Log("Could not write the picture to share, " + path);
  }
  StartCoroutine(isFB ? DelayedFacebookShare(path) : delayedShare(path));
}

// The path is taken by value because the coroutine goes on using it after the caller's own string
// may be gone.
Routine Sharing::WaitForFile(std::string path) {
  while (!FileExists(path)) co_await WaitForSeconds{kFilePollSeconds};
}

Routine Sharing::delayedShare(std::string screenShotPath) {
  co_await WaitForFile(screenShotPath);
  ShareRequest request;
  request.filePath = screenShotPath;
  request.subject = std::string(AppInfo::DisplayName());
  request.text = std::string(kShareText) + url + "\n";
  Services::ShareSheet().Share(std::move(request),
                               [](ShareResult result) { ShareCallBack(result, ""); });
}

Routine Sharing::DelayedFacebookShare(std::string screenShotPath) {
  co_await WaitForFile(screenShotPath);
  ShareSheet& sheet = Services::ShareSheet();
  if (!sheet.IsPackageInstalled(kFacebookApp)) {
    Debug::Log("Facebook Isn't installed at this device !");
    co_return;
  }
  ShareRequest request;
  request.filePath = screenShotPath;
  request.targetPackage = std::string(kFacebookApp);
  sheet.Share(std::move(request), [](ShareResult result) { ShareCallBack(result, ""); });
}

void Sharing::ShareCallBack(ShareResult shareResult, const std::string& /*shareTarget*/) {
  // A share that was not completed leaves the callback registered for a later one.
  if (shareResult != ShareResult::Shared) return;
  if (!AppShared) return;
  // Emptied before it runs, so a callback that starts another share registers afresh.
  IsShared callback = std::exchange(AppShared, nullptr);
  callback();
}

void Sharing::Screenshot() {
  // The frame arrives through a callback, so the Ref is tested in case this component is gone by
  // then.
  Graphics::RequestCapture([self = Ref<Sharing>(this)](const Image& frame) {
    if (self) self->Save_Screenshot(frame);
  });
}

std::string Sharing::TimeStampedName(Clock::TimePoint t) const {
  const LocalDateTime local = Clock::Local(t);
  char stamp[32];
  // Fields are padded with zeros, so 9:04:07 becomes "09:04:07".
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d_%02d:%02d:%02d_", local.day, local.month,
                local.year, local.hour, local.minute, local.second);
  return stamp + ScreenshotName;
}

void Sharing::Save_Screenshot(const Image& screenshot) {
  const std::string name = TimeStampedName(Clock::Now());
  const std::string path = Files::PathOf(name);
  if (path.empty()) return;
  if (!Files::WriteBytes(name, EncodePng(screenshot))) {
    Debug::Log("Could not write the screenshot " + path);
    return;
  }
  StartCoroutine(DelayedShare_Image(path));
}

Routine Sharing::DelayedShare_Image(std::string screenShotPath) {
  co_await WaitForFile(screenShotPath);
  ShareSheet_Image(screenShotPath);
}

void Sharing::ShareSheet_Image(const std::string& screenShotPath) {
  ShareRequest request;
  request.filePath = screenShotPath;
  request.subject = "Subject goes here";
  request.text = "Hello world!";
  // The empty callback keeps this share from running a reward registered in AppShared.
  Services::ShareSheet().Share(std::move(request), {});
}

void Sharing::Clear_SavedScreenShots() {
  // Files lists only the folder itself; deleting a link removes the link, not its target.
  for (const std::string& name : Files::List("*.png")) Files::Delete(name);
}

void Sharing::Report(nlohmann::json& fields) const {
  fields["ScreenshotName"] = ScreenshotName;
  fields["url"] = url;
  fields["AppShared"] = static_cast<bool>(AppShared);
}

}  // namespace tov
