// The services chosen at start-up, the stand-ins for a forgotten wiring, and who the app is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/app_info.h"
#include "platform/services/native_bridge.h"
#include "platform/services/service_sets.h"
#include "platform/services/services.h"
#include "platform/services/startup.h"
#include "services_test_util.h"

namespace tov::testing {
namespace {

TEST_F(DataDirTest, WithNothingInstalledQuietStandInsAnswerAndTheGapIsLoggedOnce) {
  std::optional<bool> rewarded;
  EXPECT_FALSE(Services::Ads().IsRewardedVideoAvailable());
  Services::Ads().ShowRewardedVideo([&](bool r) { rewarded = r; });
  EXPECT_EQ(rewarded, false) << "a stand-in never pays and never leaves a caller waiting";
  Services::Analytics().DesignEvent("x");
  std::optional<ShareResult> shared;
  Services::ShareSheet().Share({"", "", "text", ""}, [&](ShareResult r) { shared = r; });
  EXPECT_EQ(shared, ShareResult::NotShared);
  EXPECT_FALSE(Services::NativeBridge().IsInstalled("com.facebook.katana"));
  // This asks for the ads service a third time, so the search below would find a second line if
  // the gap were logged on every access.
  Services::Ads();
  const std::string log = LogSinceStart();
  for (const char* what : {"ads service", "analytics service", "share sheet", "native bridge"}) {
    const std::string line = std::string("services: no ") + what + " installed";
    const std::size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << what;
    // The second search starts one character past the first match, so it finds a repeat of the
    // line but not the same occurrence.
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << what << " logged once";
  }
  EXPECT_EQ(Services::Events().OfKind("design").size(), 1u);
}

TEST_F(DataDirTest, TheDesktopSetIsInstalledAndEachServiceCanBeReplaced) {
  ::setenv("XDG_PICTURES_DIR", In("Pictures").c_str(), 1);
  // The variable is set before this call because the share sheet's folder, checked below, comes
  // from it. The returned struct holds plain pointers to the installed services, so comparing
  // addresses proves that the registry hands out these very objects.
  const DesktopServices desktop = services::StartDesktop();
  EXPECT_EQ(&Services::Ads(), desktop.ads);
  EXPECT_EQ(&Services::Analytics(), desktop.analytics);
  EXPECT_EQ(&Services::ShareSheet(), desktop.shareSheet);
  EXPECT_EQ(&Services::NativeBridge(), desktop.nativeBridge);
  EXPECT_EQ(desktop.analytics->Path(), In("analytics.db"));
  EXPECT_EQ(desktop.shareSheet->PicturesFolder(), In("Pictures"));
  ::unsetenv("XDG_PICTURES_DIR");

  auto bridge =
      std::make_unique<DesktopNativeBridge>(std::vector<std::string>{"com.android.vending"});
  // The address is taken before the move, since a moved-from unique_ptr is null. It stays usable
  // because the registry keeps the object it is given.
  NativeBridge* double_ = bridge.get();
  Services::SetNativeBridge(std::move(bridge));
  EXPECT_EQ(&Services::NativeBridge(), double_);
  EXPECT_TRUE(Services::NativeBridge().IsInstalled("com.android.vending"));
  // Package names are compared whole: "com.android" is a prefix of the listed
  // "com.android.vending" and still does not count as installed.
  EXPECT_FALSE(Services::NativeBridge().IsInstalled("com.android"));

  // From here events go to the recording service. The ProgressionEvent must appear in the event
  // log, while analytics.db stays readable and holds no rows.
  Services::SetAnalytics(std::make_unique<RecordingAnalytics>(Services::Events()));
  Services::Analytics().ProgressionEvent(ProgressionStatus::Fail, "LevelSeek");
  const auto rows = ReadAnalyticsLog(In("analytics.db"));
  // An empty optional would mean the log could not be read, and the next line dereferences rows,
  // so the test has to stop here.
  ASSERT_TRUE(rows);
  EXPECT_TRUE(rows->empty()) << "the replaced log no longer receives events";
  EXPECT_EQ(Services::Events().OfKind("progression").size(), 1u);
}

TEST_F(DataDirTest, TheDesktopAdsFillRateComesFromItsSetting) {
  struct Case {
    const char* setting;  // nullptr: unset
    double fillRate;
    // True when a line containing "ads:" is expected in the log for this setting.
    bool logged;
  };
  // Plain decimals in the range 0 to 1 are taken, with outer spaces and a missing digit on one
  // side of the point allowed. Numbers outside the range go to the nearer end and are logged:
  // "1.5" gives 1 and "-1" gives 0. Other text gives 1 and is logged, including forms that strtod
  // would accept: "1e-1" must not become 0.1, nor "0x1p-1" 0.5.
  const Case cases[] = {
      {nullptr, 1.0, false}, {"0.25", 0.25, false}, {" 0 ", 0.0, false}, {"1.5", 1.0, true},
      {"-1", 0.0, true},     {"", 1.0, true},       {"half", 1.0, true}, {"0.5x", 1.0, true},
      {"nan", 1.0, true},    {"1e-1", 1.0, true},   {".5", 0.5, false},  {"1.", 1.0, false},
      {"+0.5", 1.0, true},   {"0x1p-1", 1.0, true}, {"-", 1.0, true},    {"0.5.5", 1.0, true},
      {"0-5", 1.0, true},
  };
  for (const Case& c : cases) {
    // Unset and empty are different cases: no variable gives 1.0 silently, while "" gives 1.0 with
    // a log line. That is why nullptr goes to unsetenv and not to setenv with an empty text.
    if (c.setting)
      ::setenv("TOVRANE_AD_FILL_RATE", c.setting, 1);
    else
      ::unsetenv("TOVRANE_AD_FILL_RATE");
    // Marks the end of the log so that the loop below looks at lines from this round and not at
    // complaints from earlier settings.
    const std::size_t before = Debug::LineCount();
    const DesktopServices desktop = InstallDesktopServices(RunInline);
    EXPECT_DOUBLE_EQ(desktop.ads->FillRate(), c.fillRate) << (c.setting ? c.setting : "unset");
    bool logged = false;
    for (const std::string& line : Debug::Lines(before))
      logged = logged || line.find("ads:") != std::string::npos;
    EXPECT_EQ(logged, c.logged) << (c.setting ? c.setting : "unset");
    // Clears the installed set so that the next round's install starts from an empty registry.
    Services::Reset();
  }
  ::unsetenv("TOVRANE_AD_FILL_RATE");
}

TEST_F(DataDirTest, TheAnalyticsReportSummarisesTheDataFoldersLog) {
  // With no log file in the fresh folder, the report says so in its text.
  EXPECT_NE(services::AnalyticsReportText().find("no analytics log"), std::string::npos);
  InstallScriptedServices(MainThread::Post);
  Services::Analytics().Initialize();
  Services::Analytics().ProgressionEvent(ProgressionStatus::Start, "LevelHide");
  Services::Analytics().ProgressionEvent(ProgressionStatus::Start, "LevelHide");
  // The services are released before the report is made, so the log is read after its writer has
  // gone.
  Services::Reset();
  const std::string report = services::AnalyticsReportText();
  // Initialize accounts for one event and the two ProgressionEvent calls for the others: 1 + 2 =
  // 3.
  EXPECT_NE(report.find("events: 3"), std::string::npos) << report;
  EXPECT_NE(report.find("progression | Start | LevelHide | count 2"), std::string::npos) << report;
  // SQLite keeps its write-ahead log beside the database under the "-wal" suffix.
  EXPECT_FALSE(PathExists(In("analytics.db-wal"))) << "reading leaves no journal behind";
}

TEST(AppInfo, NameVersionAndIdentifier) {
  EXPECT_EQ(AppInfo::DisplayName(), "Tovrane");
  EXPECT_EQ(AppInfo::Version(), EXPECTED_VERSION);
  EXPECT_EQ(AppInfo::Identifier(), "com.tovrane.hideandseek");
}

TEST(NativeBridgeList, ParsesTheCommaSeparatedSetting) {
  struct Case {
    const char* text;
    std::vector<std::string> packages;
  };
  // Entries are trimmed and blank ones dropped. In the last case the commas make four pieces, of
  // which the one between ",," is empty, so three names remain, the last without its newline.
  const Case cases[] = {
      {"", {}},
      {" , ,", {}},
      {"com.facebook.katana", {"com.facebook.katana"}},
      {" com.android.vending ,com.google.market,, com.amazon.venezia\n",
       {"com.android.vending", "com.google.market", "com.amazon.venezia"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DesktopNativeBridge::ParseList(c.text), c.packages) << c.text;
}

TEST(NativeBridgeList, TheDesktopHasNoPackagesUnlessTheSettingListsSome) {
  ::unsetenv("TOVRANE_INSTALLED_PACKAGES");
  // A new bridge is built after each change of the variable, so that it sees the current value.
  EXPECT_TRUE(DesktopNativeBridge().InstalledPackages().empty());
  ::setenv("TOVRANE_INSTALLED_PACKAGES", "com.facebook.katana", 1);
  EXPECT_TRUE(DesktopNativeBridge().IsInstalled("com.facebook.katana"));
  ::unsetenv("TOVRANE_INSTALLED_PACKAGES");
}

}  // namespace
}  // namespace tov::testing
