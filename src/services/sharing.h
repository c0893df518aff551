#pragma once
// Shares a picture with the game's text and store link through the share sheet, and runs
// the one callback registered in AppShared once a share has gone through. Also shares a
// time-stamped capture of the screen, and clears the saved pictures.
#include <functional>
#include <string>

#include "platform/core/engine.h"
#include "platform/render/image.h"
#include "platform/services/share_sheet.h"

namespace tov {

class Sharing : public Behaviour {
 public:
  using IsShared = std::function<void()>;

  std::string ScreenshotName = "screenshot.png";
  std::string url;
  inline static Ref<Sharing> sharing;
  // Runs after the next completed share that reports through ShareCallBack, then empties.
  inline static IsShared AppShared;

  static constexpr float kFilePollSeconds = 0.05f;  // game time between looks for the file
  static constexpr std::string_view kShareText = "Explore and release your Inner artist as did I\n";

  // `texture` may be null: the screen is captured instead.
  void ShareScreenshotWithText(const Image* texture, bool isFB);
  static void ShareCallBack(ShareResult shareResult, const std::string& shareTarget);
  void Screenshot();
  void Clear_SavedScreenShots();

  Routine delayedShare(std::string screenShotPath);
  Routine DelayedFacebookShare(std::string screenShotPath);
  Routine DelayedShare_Image(std::string screenShotPath);
  void Save_Screenshot(const Image& screenshot);
  void ShareSheet_Image(const std::string& screenShotPath);

  // "dd-MM-yyyy_HH:mm:ss_" + ScreenshotName for the local time `t`.
  std::string TimeStampedName(Clock::TimePoint t) const;

  void Start() override;

  const char* ReportName() const override { return "Sharing"; }
  void Report(nlohmann::json& fields) const override;

 private:
  Routine WaitForFile(std::string path);
};

}  // namespace tov
