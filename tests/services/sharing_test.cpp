/*
 * Follows a share from the picture to the request that the scripted share sheet records. A picture
 * is either passed in or captured, is written to the data folder, and is shared by a coroutine
 * once the file is there, which is why the tests step the world before reading the requests. The
 * result set on the sheet decides whether the registered reward runs. The last tests cover the
 * time-stamped file names and the clearing of saved pictures.
 */
#include "services/sharing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/services/app_info.h"
#include "platform/services/files.h"
#include "services/most_used_method.h"
#include "services_fixture.h"

namespace tov {
namespace {

namespace fs = std::filesystem;

struct SharingTest : test::ServicesFixture {
  Sharing* sharing = nullptr;
  int paid = 0;
  void SetUp() override {
    test::ServicesFixture::SetUp();
    // The callback is static, so one left by another test would still be registered here.
    Sharing::AppShared = nullptr;
    sharing = CreateGameObject("Sharing")->AddComponent<Sharing>();
    world.Step(1);
  }
  void TearDown() override {
    // RegisterReward captures this fixture, so the callback must be gone before the fixture is; a
    // later share would otherwise write to a dead object.
    Sharing::AppShared = nullptr;
    test::ServicesFixture::TearDown();
  }
  void RegisterReward() {
    Sharing::AppShared = [this] { ++paid; };
  }
  const std::vector<ShareRequest>& Requests() const { return services.shareSheet->Requests(); }
  std::string Path(const std::string& name) const { return world.dataDir() + "/" + name; }
};

TEST_F(SharingTest, StartMakesItTheSharingComponent) {
  EXPECT_EQ(Sharing::sharing.get(), sharing);
  // The last component to start takes over the static reference, even though the earlier one still
  // exists.
  auto* later = CreateGameObject("Later")->AddComponent<Sharing>();
  world.Step(1);
  EXPECT_EQ(Sharing::sharing.get(), later);
}

TEST_F(SharingTest, AnEmptyTextureSharesACaptureWithTheTextAndLink) {
  sharing->ShareScreenshotWithText(nullptr, false);
  EXPECT_TRUE(Requests().empty()) << "waits for the capture to be written";
  // Leaves enough frames for the capture to be written and for the waiting coroutine to notice the
  // file.
  world.Step(6);
  ASSERT_EQ(Requests().size(), 1u);
  const ShareRequest& request = Requests()[0];
  EXPECT_EQ(request.filePath, Path("screenshot.png"));
  EXPECT_EQ(request.subject, AppInfo::DisplayName());
  const std::string link = MostUsedMethod::Instance()->getRateUsLink();
  EXPECT_EQ(request.text, "Explore and release your Inner artist as did I\n" + link + "\n");
  EXPECT_TRUE(request.targetPackage.empty());
  EXPECT_EQ(sharing->url, link);
  const auto bytes = Files::ReadBytes("screenshot.png");
  ASSERT_TRUE(bytes.has_value());
  const std::optional<Image> picture = DecodePng(*bytes);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, 1920);
  EXPECT_EQ(picture->height, 1080);
}

TEST_F(SharingTest, ATextureIsWrittenOverTheOldFileBeforeSharing) {
  // The old content cannot be decoded as a PNG, so the checks below pass only if the texture
  // really replaced it.
  ASSERT_TRUE(Files::WriteBytes("screenshot.png", std::string("old, not a picture")));
  const Image texture(4, 3, glm::u8vec4(10, 20, 30, 255));
  sharing->ShareScreenshotWithText(&texture, false);
  world.Step(1);
  ASSERT_EQ(Requests().size(), 1u);
  const std::optional<Image> written = DecodePng(*Files::ReadBytes("screenshot.png"));
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->width, 4);
  EXPECT_EQ(written->Pixel(1, 1), glm::u8vec4(10, 20, 30, 255));
}

TEST_F(SharingTest, TheRewardRunsOnceAndOnlyOnAShare) {
  const Image texture(2, 2, glm::u8vec4(255));
  RegisterReward();
  // Neither result runs the callback or clears it, so it stays in place for whichever share
  // completes next.
  for (ShareResult result : {ShareResult::NotShared, ShareResult::Unknown}) {
    services.shareSheet->SetResult(result);
    sharing->ShareScreenshotWithText(&texture, false);
    world.Step(3);
    EXPECT_EQ(paid, 0) << NameOf(result);
    EXPECT_TRUE(Sharing::AppShared) << "still registered";
  }
  services.shareSheet->SetResult(ShareResult::Shared);
  sharing->ShareScreenshotWithText(&texture, false);
  world.Step(3);
  EXPECT_EQ(paid, 1) << "the next completed share pays the cancelled invite's reward";
  EXPECT_FALSE(Sharing::AppShared);
  sharing->ShareScreenshotWithText(&texture, false);
  world.Step(3);
  EXPECT_EQ(paid, 1) << "at most once";
  // Two shares without a reward, one that paid and one after it: all 4 reached the sheet, whatever
  // their result.
  EXPECT_EQ(Requests().size(), 4u);
}

TEST_F(SharingTest, TheFacebookShareNeedsTheAppAndOtherwiseOnlyLogs) {
  const Image texture(2, 2, glm::u8vec4(255));
  services.shareSheet->SetResult(ShareResult::Shared);
  RegisterReward();
  sharing->ShareScreenshotWithText(&texture, true);
  world.Step(3);
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(LogCount("Facebook Isn't installed at this device !"), 1);
  EXPECT_EQ(paid, 0);
  // The reward survives a share that never reached the sheet, and the second attempt below pays
  // it.
  EXPECT_TRUE(Sharing::AppShared);

  // With the app present the request names its package and carries only the file; subject and text
  // stay empty.
  services.nativeBridge->SetInstalled({"com.facebook.katana"});
  sharing->ShareScreenshotWithText(&texture, true);
  world.Step(3);
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].targetPackage, "com.facebook.katana");
  EXPECT_TRUE(Requests()[0].subject.empty());
  EXPECT_TRUE(Requests()[0].text.empty());
  EXPECT_EQ(Requests()[0].filePath, Path("screenshot.png"));
  EXPECT_EQ(paid, 1);
}

TEST_F(SharingTest, TheWaitForTheFileStandsStillWhilePaused) {
  const Image texture(2, 2, glm::u8vec4(255));
  // Starts the wait directly, without writing a picture first, so the test decides when the file
  // appears.
  sharing->StartCoroutine(sharing->delayedShare(Path("screenshot.png")));
  world.Step(10);
  EXPECT_TRUE(Requests().empty()) << "no file, no share";
  // The clock stops before the file is written. During the next ten frames the file is there, so
  // only the stopped game time can hold the share back.
  Time::timeScale = 0;
  ASSERT_TRUE(Files::WriteBytes("screenshot.png", EncodePng(texture)));
  world.Step(10);
  EXPECT_TRUE(Requests().empty()) << "game time stands still";
  Time::timeScale = 1;
  world.Step(4);
  EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(SharingTest, ScreenshotSavesUnderTheTimeAndNeverPays) {
  services.shareSheet->SetResult(ShareResult::Shared);
  RegisterReward();
  // Compares lengths only, since the time itself varies: 20 characters of stamp plus 14 of file
  // name make 34.
  EXPECT_EQ(sharing->TimeStampedName(Clock::Now()).size(),
            std::string("dd-MM-yyyy_HH:mm:ss_").size() + std::string("screenshot.png").size());
  const LocalDateTime now = Clock::LocalNow();
  // Two captures within one second (unless the second turns meanwhile) share a name.
  sharing->Screenshot();
  sharing->Screenshot();
  world.Step(3);
  const std::vector<std::string> saved = Files::List("*_screenshot.png");
  // Both captures usually land on one file, but there are two if the second turns between the
  // calls, so the test asks for at least one.
  ASSERT_GE(saved.size(), 1u);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%02d-%02d-%04d_", now.day, now.month, now.year);
  // rfind with position 0 can match only at the start, which makes this a prefix test. On 4 March
  // 2026 the prefix is 04-03-2026_, and the time is left out because it may have moved on.
  EXPECT_EQ(saved.front().rfind(expected, 0), 0u) << saved.front();
  ASSERT_EQ(Requests().size(), 2u);
  EXPECT_EQ(Requests()[0].subject, "Subject goes here");
  EXPECT_EQ(Requests()[0].text, "Hello world!");
  if (saved.size() == 1) {
    EXPECT_EQ(Requests()[0].filePath, Requests()[1].filePath);
  }
  EXPECT_EQ(paid, 0);
  EXPECT_TRUE(Sharing::AppShared);
}

TEST_F(SharingTest, TheTimeStampedNameFollowsTheLocalClock) {
  // 2026-03-04 05:06:07 local: the shift makes Now() that moment.
  std::tm local{};
  // tm counts years from 1900 and months from 0, so 2026 is stored as 126 and March as 2.
  local.tm_year = 2026 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 4;
  local.tm_hour = 5;
  local.tm_min = 6;
  local.tm_sec = 7;
  // A negative value lets mktime work out whether daylight saving time applies.
  local.tm_isdst = -1;
  // mktime reads the fields as local time and the name is built in local time too, so the expected
  // text does not depend on the machine's time zone.
  const auto t = std::chrono::system_clock::from_time_t(std::mktime(&local));
  EXPECT_EQ(sharing->TimeStampedName(t), "04-03-2026_05:06:07_screenshot.png");
}

TEST_F(SharingTest, ClearingDeletesOnlyThePicturesDirectlyInTheFolder) {
  const fs::path dir = world.dataDir();
  // Lies apart from the data folder, so a deletion that followed one of the links below would show
  // up as a lost kept.png.
  const fs::path outside = test::MakeTempDir("outside");
  std::ofstream(outside / "kept.png") << "x";
  fs::create_directory(dir / "sub");
  std::ofstream(dir / "sub" / "deep.png") << "x";
  std::ofstream(dir / "screenshot.png") << "x";
  std::ofstream(dir / "01-01-2026_10:00:00_screenshot.png") << "x";
  std::ofstream(dir / "notes.txt") << "x";
  std::ofstream(dir / "picture.PNG") << "x";
  // Both links have names that end in .png, one leading to a file and one to a folder, so the name
  // alone cannot keep their targets from being deleted.
  fs::create_symlink(outside / "kept.png", dir / "link.png");
  fs::create_directory_symlink(outside, dir / "folder.png");

  sharing->Clear_SavedScreenShots();

  EXPECT_FALSE(fs::exists(dir / "screenshot.png"));
  EXPECT_FALSE(fs::exists(dir / "01-01-2026_10:00:00_screenshot.png"));
  EXPECT_TRUE(fs::exists(dir / "notes.txt"));
  EXPECT_TRUE(fs::exists(dir / "picture.PNG")) << "the pattern's case matters";
  EXPECT_TRUE(fs::exists(dir / "sub" / "deep.png")) << "the folder itself only";
  EXPECT_TRUE(fs::exists(outside / "kept.png")) << "a link is never followed out";
  EXPECT_TRUE(fs::exists(outside));
  // The folder was made by this test outside the world's data folder, so the test removes it
  // itself.
  fs::remove_all(outside);
}

}  // namespace
}  // namespace tov
