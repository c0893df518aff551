// The driver's "ads", "share" and "events" commands steer the doubles a driven run uses.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "driver_wiring.h"
#include "platform/automation/driver.h"
#include "platform/core/engine.h"
#include "platform/services/services.h"
#include "services_test_util.h"
#ifdef __EMSCRIPTEN__
#include "platform/services/web/web_share_sheet.h"
#endif

namespace tov::testing {
namespace {

using Json = Driver::Json;

// Brings up the wiring of a driven run in each test: the base set-up first, then the main-thread
// binding, then WireDriver, whose result holds pointers to the doubles now installed in Services.
class DriverCommandsTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    MainThread::BindToCurrentThread();
    scripted_ = app::WireDriver(false);
  }
  // Parses the reply as well as the command's effect, so an answer that is not valid JSON throws
  // and fails the test.
  Json Send(const std::string& line) { return Json::parse(driver_.HandleLine(line)); }

  // The callback ignores the time it is given and only drains the main-thread queue.
  Driver driver_{[](double) { MainThread::Drain(); }};
  ScriptedServices scripted_;
};

TEST_F(DriverCommandsTest, SelectsTheScriptedDoubles) {
  // Addresses are compared, so what game code reaches through Services is the very object that
  // scripted_ points to.
  EXPECT_EQ(&Services::Ads(), scripted_.ads);
  EXPECT_EQ(&Services::ShareSheet(), scripted_.shareSheet);
  EXPECT_EQ(&Services::NativeBridge(), scripted_.nativeBridge);
  // The database file is there as soon as the wiring is done, before any event is logged.
  EXPECT_TRUE(PathExists(In("analytics.db")));
}

TEST_F(DriverCommandsTest, AdsSetsAvailabilityAndTheRewardedResult) {
  // Comparing the whole object also proves that a successful reply carries nothing besides "ok".
  EXPECT_EQ(
      Send(R"({"cmd":"ads","rewarded_video":true,"rewarded_interstitial":false,"reward":true})"),
      Json({{"ok", true}}));
  tov::Ads& ads = Services::Ads();
  EXPECT_TRUE(ads.IsRewardedVideoAvailable());
  EXPECT_FALSE(ads.IsRewardedInterstitialAvailable());
  // An empty optional equals neither true nor false, so a callback that never ran cannot pass for
  // an answer.
  std::optional<bool> paid;
  ads.ShowRewardedVideo([&](bool r) { paid = r; });
  // Runs whatever the ad queued for the main thread before the result is read.
  MainThread::Drain();
  EXPECT_EQ(paid, true);

  // A field left out keeps its value.
  ASSERT_TRUE(Send(R"({"cmd":"ads","reward":false})")["ok"].get<bool>());
  EXPECT_TRUE(ads.IsRewardedVideoAvailable());
  // The variable still holds true from the first show, so reading false below proves that this
  // callback ran too.
  ads.ShowRewardedVideo([&](bool r) { paid = r; });
  MainThread::Drain();
  EXPECT_EQ(paid, false);
}

TEST_F(DriverCommandsTest, ShareSetsTheNextAnswerAndTheInstalledPackages) {
  ASSERT_TRUE(Send(R"({"cmd":"share","result":"shared","installed":["com.facebook.katana"]})")["ok"]
                  .get<bool>());
  EXPECT_TRUE(Services::ShareSheet().IsPackageInstalled("com.facebook.katana"));
  // One "installed" list feeds both the share sheet and the native bridge.
  EXPECT_TRUE(Services::NativeBridge().IsInstalled("com.facebook.katana"));
  std::vector<ShareResult> results;
  Services::ShareSheet().Share({"", "", "hi", "com.facebook.katana"},
                               [&](ShareResult r) { results.push_back(r); });
  // Empties the package list but gives no "result", so the answer set earlier must stay.
  ASSERT_TRUE(Send(R"({"cmd":"share","installed":[]})")["ok"].get<bool>());
  Services::ShareSheet().Share({"", "", "hi", "com.facebook.katana"},
                               [&](ShareResult r) { results.push_back(r); });
  Services::ShareSheet().Share({"", "", "hi", ""}, [&](ShareResult r) { results.push_back(r); });
  MainThread::Drain();
  // The first share finds its package. The second names one no longer installed and gets NotShared
  // although the answer is still Shared. The third names no package, so the list does not matter,
  // and it shows that an answer is not used up by one share.
  EXPECT_EQ(results, (std::vector<ShareResult>{ShareResult::Shared, ShareResult::NotShared,
                                               ShareResult::Shared}));
}

TEST_F(DriverCommandsTest, EventsListAnalyticsAndAdCallsInOrderFromAnIndex) {
  // The three calls alternate between two services, so the expected order holds only if both write
  // to one common list.
  Services::Analytics().ProgressionEvent(ProgressionStatus::Start, "LevelHide");
  Services::Ads().ShowInterstitial({});
  Services::Analytics().DesignEvent("Tovrane:0.1.0Mode:Hide");
  const Json all = Send(R"({"cmd":"events"})");
  ASSERT_TRUE(all["ok"].get<bool>());
  const Json& events = all["events"];
  // A lower bound, because one ad call may add more than one entry; this is also why the design
  // event is looked up with back() and not by index 2.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0], Json({{"kind", "progression"}, {"status", "Start"}, {"name", "LevelHide"}}));
  EXPECT_EQ(events[1]["kind"], "ad");
  EXPECT_EQ(events[1]["type"], "interstitial");
  EXPECT_EQ(events.back(), Json({{"kind", "design"}, {"name", "Tovrane:0.1.0Mode:Hide"}}));
  EXPECT_EQ(all["next"], events.size());

  // "next" is the index to ask from the next time. Asking from the end is a valid request that
  // gives an empty list and the same "next".
  const Json later = Send(R"({"cmd":"events","since":)" + std::to_string(events.size()) + "}");
  EXPECT_TRUE(later["events"].empty());
  EXPECT_EQ(later["next"], events.size());
  const Json tail = Send(R"({"cmd":"events","since":1})");
  EXPECT_EQ(tail["events"].size(), events.size() - 1);
}

TEST_F(DriverCommandsTest, MalformedFieldsAreRefusedAndChangeNothing) {
  // The second and sixth lines pair a good field with a bad one, which catches a handler that
  // applies fields before it has checked them all.
  const char* bad[] = {
      R"({"cmd":"ads","reward":"yes"})",
      R"({"cmd":"ads","rewarded_video":true,"rewarded_interstitial":1})",
      R"({"cmd":"share","result":"maybe"})",
      R"({"cmd":"share","result":true})",
      R"({"cmd":"share","installed":"com.facebook.katana"})",
      R"({"cmd":"share","result":"shared","installed":[1]})",
      R"({"cmd":"events","since":-1})",
      R"({"cmd":"events","since":"0"})",
  };
  for (const char* line : bad) {
    const Json reply = Send(line);
    EXPECT_FALSE(reply["ok"].get<bool>()) << line;
    EXPECT_TRUE(reply.contains("error")) << line;
  }
  // The second line's "rewarded_video" and the sixth line's "result" would show here if a refused
  // command had been applied in part.
  EXPECT_FALSE(Services::Ads().IsRewardedVideoAvailable());
  EXPECT_EQ(scripted_.shareSheet->Result(), ShareResult::NotShared);
  EXPECT_TRUE(Services::NativeBridge().InstalledPackages().empty());
}

TEST_F(DriverCommandsTest, ServicesSwitchesBetweenTheNormalRunsAndTheDoubles) {
  ASSERT_EQ(Send(R"({"cmd":"services","set":"normal"})"), Json({{"ok", true}}));
  // The cast gives null for any other type, so this checks which implementation is installed.
  EXPECT_NE(dynamic_cast<AdSimulator*>(Services::InstalledAds()), nullptr);
#ifdef __EMSCRIPTEN__
  using NormalShareSheet = WebShareSheet;  // the browser's sheet in a web build
#else
  using NormalShareSheet = DesktopShareSheet;
#endif
  EXPECT_NE(dynamic_cast<NormalShareSheet*>(Services::InstalledShareSheet()), nullptr);
  // The command is refused while the installed sheet is not the scripted one.
  EXPECT_FALSE(Send(R"({"cmd":"share","result":"shared"})")["ok"].get<bool>());

  ASSERT_EQ(Send(R"({"cmd":"services","set":"scripted"})"), Json({{"ok", true}}));
  // Checked by type and not against scripted_, so the test does not rely on the same objects
  // coming back.
  EXPECT_NE(dynamic_cast<ScriptedAds*>(Services::InstalledAds()), nullptr);
  EXPECT_NE(dynamic_cast<ScriptedShareSheet*>(Services::InstalledShareSheet()), nullptr);
  EXPECT_TRUE(Send(R"({"cmd":"share","result":"shared"})")["ok"].get<bool>());

  // A missing, an unknown and a wrongly typed "set" are each refused and leave the doubles in
  // place.
  for (const char* line : {R"({"cmd":"services"})", R"({"cmd":"services","set":"desktop"})",
                           R"({"cmd":"services","set":true})"}) {
    EXPECT_FALSE(Send(line)["ok"].get<bool>()) << line;
    EXPECT_NE(dynamic_cast<ScriptedShareSheet*>(Services::InstalledShareSheet()), nullptr) << line;
  }
}

// Runs on the base fixture because it replaces the wired services itself; the swap has to follow
// WireDriver, which installs its own.
TEST_F(DataDirTest, AdsAndShareCommandsNeedTheDoubles) {
  app::WireDriver(false);
  Services::SetAds(std::make_unique<AdSimulator>(RunInline, Services::Events()));
  Services::SetShareSheet(std::make_unique<DesktopShareSheet>(RunInline, DesktopShareSettings{}));
  Driver driver([](double) {});
  for (const char* line :
       {R"({"cmd":"ads","reward":true})", R"({"cmd":"share","result":"shared"})"}) {
    const Json reply = Json::parse(driver.HandleLine(line));
    EXPECT_FALSE(reply["ok"].get<bool>()) << line;
  }
}

}  // namespace
}  // namespace tov::testing
