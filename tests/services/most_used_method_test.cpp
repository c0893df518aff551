/*
 * Checks the store and social links, the rating prompt and the screen capture of one shared
 * component. Every test starts with a bridge that reports no packages, and some swap in another
 * through Install. The links are worked out on each call, so the same component answers
 * differently after a swap. The play count and the rated flag live in Prefs, which the base
 * fixture opens in a fresh world.
 */
#include "services/most_used_method.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "economy/pref_keys.h"
#include "platform/services/app_info.h"
#include "platform/services/links.h"
#include "platform/services/native_bridge.h"
#include "services_fixture.h"

namespace tov {
namespace {

// A bridge that remembers which packages it was asked about, through the lists it hands out.
class CountingBridge final : public NativeBridge {
 public:
  explicit CountingBridge(std::vector<std::string> installed) : installed_(std::move(installed)) {}
  std::vector<std::string> InstalledPackages() const override {
    ++fetches;
    return installed_;
  }
  // Mutable because the counted method is const. One installed-app test costs one fetch, so the
  // number tells how many packages were asked about.
  mutable int fetches = 0;

 private:
  std::vector<std::string> installed_;
};

struct MostUsedMethodTest : test::ServicesFixture {
  CountingBridge* bridge = nullptr;
  MostUsedMethod* links = nullptr;
  // Takes the raw pointer before the move, as the owner is empty afterwards. Each call builds a
  // new bridge, so fetches starts again from 0.
  void Install(std::vector<std::string> installed) {
    auto owned = std::make_unique<CountingBridge>(std::move(installed));
    bridge = owned.get();
    Services::SetNativeBridge(std::move(owned));
  }
  void SetUp() override {
    // The base goes first because it resets the services and installs the scripted ones; run
    // later, it would undo the bridge set here.
    test::ServicesFixture::SetUp();
    Install({});
    links = MostUsedMethod::Instance();
  }
  std::string Id() const { return std::string(AppInfo::Identifier()); }
};

TEST_F(MostUsedMethodTest, InstanceIsOneObjectNamedAfterItThatSurvivesSceneLoads) {
  EXPECT_EQ(MostUsedMethod::Instance(), links);
  EXPECT_EQ(links->gameObject()->name, "MostUsedMethod");
  SceneManager::Register("Next", [] {});
  SceneManager::LoadScene("Next");
  world.Step(2);
  ASSERT_TRUE(MostUsedMethod::current);
  EXPECT_EQ(MostUsedMethod::Instance(), links);

  // From here on links points to a destroyed component. The step lets the destruction finish, and
  // Instance then has to build a new object instead of handing back the old one.
  Destroy(links->gameObject());
  world.Step(1);
  MostUsedMethod* again = MostUsedMethod::Instance();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->gameObject()->name, "MostUsedMethod");
  EXPECT_EQ(GameObject::Find("MostUsedMethod"), again->gameObject());
}

TEST_F(MostUsedMethodTest, PlaySideLinksAndTheirInstalledAppTests) {
  struct Case {
    std::vector<std::string> installed;
    std::string moreApps;  // before the publisher name
    std::string like;
  };
  // Package names must match in full: com.android.vendingX and com.facebook count as nothing
  // installed. Either store name is enough for the app link, and the place of a name in the list
  // does not matter, as the last row shows.
  const Case cases[] = {
      {{}, links->playMoreAppLinkHttp, links->facebook},
      {{"com.android.vending"}, links->playMoreAppLink, links->facebook},
      {{"com.google.market"}, links->playMoreAppLink, links->facebook},
      {{"com.android.vendingX", "com.facebook"}, links->playMoreAppLinkHttp, links->facebook},
      {{"com.facebook.katana", "com.android.vending"}, links->playMoreAppLink, links->fb},
  };
  for (const Case& c : cases) {
    // front() on an empty vector is undefined, so the case without packages gets a label of its
    // own.
    SCOPED_TRACE(c.installed.empty() ? "none" : c.installed.front());
    Install(c.installed);
    EXPECT_EQ(links->getRateUsLink(), links->playRateUsLinkHttp + Id())
        << "the web link even with the store installed";
    EXPECT_EQ(links->getshareUsLink(), links->playRateUsLinkHttp + Id());
    EXPECT_EQ(links->getMoreAppLink(), c.moreApps + links->playStoreDeveloperName);
    EXPECT_EQ(links->getlikeUsLink(), c.like);
    EXPECT_TRUE(Links::IsAllowed(links->getRateUsLink()));
    EXPECT_TRUE(Links::IsAllowed(links->getMoreAppLink()));
    EXPECT_TRUE(Links::IsAllowed(links->getlikeUsLink()));
  }
}

TEST_F(MostUsedMethodTest, TheOldStoreNameIsAskedOnlyWithoutTheStore) {
  Install({"com.android.vending"});
  links->getMoreAppLink();
  EXPECT_EQ(bridge->fetches, 1) << "com.google.market not tested";
  // Here the first question fails and the second one, for the old name, is asked as well, which
  // makes two fetches.
  Install({"com.google.market"});
  links->getMoreAppLink();
  EXPECT_EQ(bridge->fetches, 2);
  Install({"com.android.vending"});
  links->getRateUsLink();
  EXPECT_EQ(bridge->fetches, 0) << "no test for the Play rate link";
}

TEST_F(MostUsedMethodTest, AmazonSideReplacesEveryXAndPrefersTheInstalledStore) {
  links->isAmazon = true;
  links->amazonMoreAppLink = "amzn://apps/android?p=x&also=x";
  links->amazonMoreAppLinkHttp = "https://www.amazon.com/gp/mas/dl/android?p=x&s=x";
  EXPECT_EQ(links->getMoreAppLink(),
            "https://www.amazon.com/gp/mas/dl/android?p=" + Id() + "&s=" + Id());
  EXPECT_EQ(links->getRateUsLink(), links->amazonRateUsLinkHttp + Id());
  Install({"com.amazon.venezia"});
  EXPECT_EQ(links->getMoreAppLink(), "amzn://apps/android?p=" + Id() + "&also=" + Id());
  EXPECT_EQ(links->getRateUsLink(), links->amazonRateUsLink + Id());
  // The share link keeps the web form even with the store installed, unlike the rate link above
  // it.
  EXPECT_EQ(links->getshareUsLink(), links->amazonRateUsLinkHttp + Id());
}

TEST_F(MostUsedMethodTest, StartCopiesTheBuildChoices) {
  EXPECT_FALSE(links->isAdsOn) << "false until the component starts";
  world.Step(1);
  EXPECT_FALSE(links->isAmazon);
  EXPECT_TRUE(links->isAdsOn);
}

TEST_F(MostUsedMethodTest, ShouldShowRateFromSixPlaysUntilRated) {
  // Counts 0 to 5 give false, 6 and 7 give true. The loop leaves 7 stored, which the checks below
  // build on.
  for (int count = 0; count <= 7; ++count) {
    SCOPED_TRACE(count);
    MostUsedMethod::gamePlayedCount(count);
    EXPECT_EQ(MostUsedMethod::ShouldShowRate(), count >= 6);
  }
  EXPECT_EQ(Prefs::GetInt("gpcount", -1), 7);
  std::vector<std::string> opened;
  // Records the address instead of opening it. The lambda refers to a local, so the opener is
  // cleared again right after the call.
  Links::SetOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  links->YesRateUs();
  Links::SetOpener({});
  EXPECT_FALSE(MostUsedMethod::ShouldShowRate());
  EXPECT_EQ(Prefs::GetInt("israted1", -1), 1);
  EXPECT_EQ(opened, std::vector<std::string>{links->getRateUsLink()});
  // The count is still 7, so taking back the rated flag is enough to bring the prompt back.
  MostUsedMethod::isRated(false);
  EXPECT_TRUE(MostUsedMethod::ShouldShowRate());
  EXPECT_FALSE(MostUsedMethod::shouldShowLeaderboard());
}

TEST_F(MostUsedMethodTest, ShareMethodOnlyLogsAndTheCaptureWritesItsFile) {
  links->shareMethod("https://example.org", "hi", true);
  EXPECT_EQ(LogCount("OnShareCalled"), 1);
  // The flag is static and outlives a test, so it is cleared first; otherwise the check after the
  // call could pass on an old value.
  MostUsedMethod::isTakenAlread = false;
  links->TakeScreenShotandSave();
  EXPECT_TRUE(MostUsedMethod::isTakenAlread);
  world.Step(1);
  EXPECT_TRUE(std::filesystem::exists(world.dataDir() + "/screentoshare.png"));
}

}  // namespace
}  // namespace tov
