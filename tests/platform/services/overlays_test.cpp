// The ad simulator and share dialog as the player meets them: drawn over the game, blocking
// the game's controls beneath, closing as they should, answering on the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "platform/core/engine.h"
#include "platform/render/image.h"
#include "platform/services/overlays.h"
#include "platform/services/services.h"
#include "platform/services/startup.h"
#include "platform/ui/button.h"
#include "platform/ui/driver_hooks.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_screen.h"
#include "services_test_util.h"
#include "support/test_world.h"

namespace tov::testing {
namespace {

namespace theme = ui::theme;

// Plays the ad simulator and the share dialog against a small game screen and watches what the
// player could see and press. SetUp registers both services, installs the overlays and adds one
// full-screen game button whose clicks are counted, so a blocked press shows as an unchanged
// count. A test asks a service to show something, steps a frame so that the overlay appears, and
// then presses its buttons by object name. Answers come back through MainThread, so callbacks are
// checked after a further frame. Services are reset at both ends, which keeps one test's ads and
// dialogs out of the next.
class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::UiScreen::SetSize(1920, 1080);
    // Makes the test's thread the main thread, which the callbacks later check with IsMainThread.
    MainThread::BindToCurrentThread();
    Services::Reset();
    auto sim = std::make_unique<AdSimulator>(MainThread::Post, Services::Events());
    // The raw pointer is taken before the move, since Services owns the simulator from then on;
    // sheet_ is handled the same way.
    sim_ = sim.get();
    Services::SetAds(std::move(sim));
    DesktopShareSettings settings;
    settings.picturesDir = world_.dataDir() + "/Pictures";
    // Copied text lands in clipboard_, so the tests neither read nor overwrite the clipboard of
    // the machine.
    settings.setClipboard = [this](const std::string& text) { clipboard_ = text; };
    settings.events = &Services::Events();
    auto sheet = std::make_unique<DesktopShareSheet>(MainThread::Post, std::move(settings));
    sheet_ = sheet.get();
    Services::SetShareSheet(std::move(sheet));
    services::InstallOverlays();

    // The game's own screen: one button over the whole canvas.
    GameObject* canvas = theme::MakeCanvas("GameCanvas", 0);
    game_ = theme::MakeButton(canvas->transform(), "GameButton", "Play", theme::Place::Fill())
                ->gameObject();
    game_->GetComponent<ui::Button>()->onClick.AddSceneListener([this] { ++gameClicks_; });
    world_.Step(1);
  }
  void TearDown() override { Services::Reset(); }

  GameObject* Find(const char* name) { return FindAnyObject(name); }
  // False both for an object that does not exist yet and for one that is switched off, itself or
  // through a parent.
  bool Visible(const char* name) {
    GameObject* go = Find(name);
    return go && go->activeInHierarchy();
  }
  // A missing object also gives false. Tests that expect a blocked press therefore check first
  // that the overlay is visible.
  bool ClickNamed(const char* name) {
    GameObject* go = Find(name);
    return go && ui::Click(*go);
  }
  // A press at each corner of the screen, well outside any card or dialog: whether the
  // game's button heard any of them.
  bool GameHearsTheCorners() {
    // Compares with the count on entry, so clicks made earlier in the test do not matter.
    const int before = gameClicks_;
    for (glm::vec2 p :
         {glm::vec2(20, 20), glm::vec2(1900, 20), glm::vec2(20, 1060), glm::vec2(1900, 1060)})
      ui::EventSystem::current()->Click(p);
    return gameClicks_ != before;
  }
  // Call this only once the button has been built: neither the object nor its Text child is
  // checked for null.
  std::string LabelOf(const char* button) {
    Transform* t = Find(button)->transform()->Find("Text");
    return t->gameObject()->GetComponent<ui::Text>()->text;
  }

  test::TestWorld world_;
  AdSimulator* sim_ = nullptr;
  DesktopShareSheet* sheet_ = nullptr;
  GameObject* game_ = nullptr;
  int gameClicks_ = 0;
  std::string clipboard_;
};

TEST_F(OverlayTest, NothingIsBuiltUntilSomethingShows) {
  world_.Step(3);
  // Installing the overlays creates no objects; the root stays null through idle frames until
  // there is something to draw.
  EXPECT_EQ(services::OverlayRoot(), nullptr);
  EXPECT_TRUE(ui::Click(*game_));
}

TEST_F(OverlayTest, TheBannerStripSitsAtTheBottomAndTakesThePointersOnIt) {
  sim_->ShowBanner(BannerPosition::Bottom, BannerType::Smart);
  world_.Step(1);
  ASSERT_TRUE(Visible("AdBanner"));
  const PixelRect strip = Find("AdBanner")->GetComponent<ui::RectTransform>()->ScreenRect();
  EXPECT_FLOAT_EQ(strip.x, 0.0f);
  EXPECT_FLOAT_EQ(strip.w, 1920.0f);
  EXPECT_FLOAT_EQ(strip.y + strip.h, 1080.0f) << "flush with the bottom edge";
  // Less than a quarter of 1080 is under 270 pixels, so the strip starts below y = 810 and the
  // later press at y = 100 is well clear of it.
  EXPECT_LT(strip.h, 1080.0f / 4);

  // A press on the strip does not reach the game; one above it does.
  ui::EventSystem* events = ui::EventSystem::current();
  // Sent as a screen position through the event system, so whatever lies on top at that point
  // receives it, as with a real pointer.
  events->Click({960.0f, strip.y + strip.h * 0.5f});
  EXPECT_EQ(gameClicks_, 0);
  events->Click({960.0f, 100.0f});
  EXPECT_EQ(gameClicks_, 1);

  sim_->HideBanner();
  world_.Step(1);
  EXPECT_FALSE(Visible("AdBanner"));
}

TEST_F(OverlayTest, AnInterstitialCoversTheGameAndClosesOnlyAfterTwoRealSeconds) {
  bool closed = false;
  sim_->ShowInterstitial([&] {
    EXPECT_TRUE(MainThread::IsMainThread());
    closed = true;
  });
  world_.Step(1);
  ASSERT_TRUE(Visible("AdCard"));
  EXPECT_FALSE(ui::Click(*game_)) << "the card blocks the game beneath";
  EXPECT_FALSE(GameHearsTheCorners()) << "the whole screen, not just the card";
  EXPECT_FALSE(ClickNamed("AdClose"));
  EXPECT_EQ(LabelOf("AdClose"), "Close in 2");

  // Game time stands still (a paused game) and the wait still runs in real time.
  Time::timeScale = 0;
  // 1.9 seconds stay short of the two-second wait and the next 0.2 carry it past, so the two
  // presses bracket the moment the button opens.
  world_.StepSeconds(1.9);
  EXPECT_FALSE(ClickNamed("AdClose"));
  world_.StepSeconds(0.2);
  EXPECT_EQ(LabelOf("AdClose"), "Close");
  EXPECT_TRUE(ClickNamed("AdClose"));
  // The click only queues the answer; the Step below delivers it, and the same frame is enough for
  // the card to be gone.
  EXPECT_FALSE(closed) << "the callback waits for the main thread's next frame";
  world_.Step(1);
  // Time scale is global and would slow down whatever runs next. The checks since it was set to 0
  // are EXPECTs, which do not leave the test early, so this line is reached even after a failure.
  Time::timeScale = 1;
  EXPECT_TRUE(closed);
  EXPECT_FALSE(Visible("AdCard"));
  EXPECT_TRUE(GameHearsTheCorners());
}

TEST_F(OverlayTest, AnAppOpenAdUsesTheSameClosableCard) {
  // An empty callback is allowed: closing the card must work with nobody to tell.
  sim_->ShowAppOpen({});
  world_.Step(1);
  ASSERT_TRUE(Visible("AdCard"));
  world_.StepSeconds(1.0);
  EXPECT_FALSE(ClickNamed("AdClose"));
  world_.StepSeconds(1.1);
  EXPECT_TRUE(ClickNamed("AdClose"));
  world_.Step(1);
  EXPECT_FALSE(Visible("AdCard"));
}

// One row of the rewarded-ad table: which kind of ad to show, whether to press the button early,
// and the answer expected.
struct RewardedCase {
  const char* name;
  bool video;
  bool skip;  // press the card's button before the countdown ends
  bool paid;
};

// GoogleTest finds this by argument type and prints the case name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const RewardedCase& c, std::ostream* os) { *os << c.name; }

class RewardedOverlayTest : public OverlayTest,
                            public ::testing::WithParamInterface<RewardedCase> {};

TEST_P(RewardedOverlayTest, PaysOnlyWhenTheCountdownRunsOut) {
  const RewardedCase& c = GetParam();
  std::optional<bool> result;
  // Keeps the last answer, so a second, different one would overwrite the first and be caught
  // below.
  auto done = [&](bool rewarded) { result = rewarded; };
  if (c.video)
    sim_->ShowRewardedVideo(done);
  else
    sim_->ShowRewardedInterstitial(done);
  world_.Step(1);
  ASSERT_TRUE(Visible("AdCard"));
  EXPECT_FALSE(ui::Click(*game_));
  EXPECT_FALSE(GameHearsTheCorners());
  world_.StepSeconds(2.0);
  // After two seconds, when a plain interstitial could be closed, the button still offers to skip
  // without pay.
  EXPECT_EQ(LabelOf("AdClose"), "Skip (no reward)");
  if (c.skip) {
    EXPECT_TRUE(ClickNamed("AdClose"));
  }
  // Brings the total to about six seconds, past the end of the countdown. In the skipped cases
  // this also shows that time running on does not turn the refusal into a reward.
  world_.StepSeconds(4.0);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, c.paid);
  EXPECT_FALSE(Visible("AdCard"));
}

// Crosses both kinds of ad with watching and skipping; the lambda turns the name into the test's
// suffix, so names have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Kinds, RewardedOverlayTest,
                         ::testing::Values(RewardedCase{"VideoWatched", true, false, true},
                                           RewardedCase{"VideoSkipped", true, true, false},
                                           RewardedCase{"InterstitialWatched", false, false, true},
                                           RewardedCase{"InterstitialSkipped", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class ShareDialogTest : public OverlayTest {
 protected:
  // Writes a tiny 4 by 3 picture, an uneven size so that swapped width and height would show up in
  // the dialog.
  std::string WritePicture() {
    tov::Image picture(4, 3, glm::u8vec4(200, 40, 40, 255));
    const std::string path = world_.dataDir() + "/screenshot.png";
    EXPECT_TRUE(WritePng(path, picture));
    return path;
  }
  std::optional<ShareResult> result_;
  // The callback stores into the fixture, so result_ stays empty until the dialog has answered and
  // tells "no answer yet" from NotShared.
  ShareCallback Record() {
    return [this](ShareResult r) {
      EXPECT_TRUE(MainThread::IsMainThread());
      result_ = r;
    };
  }
};

TEST_F(ShareDialogTest, ShowsThePictureAndTextAndShareCopiesThemOut) {
  const std::string path = WritePicture();
  sheet_->Share({path, "Tovrane", "Explore\nhttps://example.test/app\n", ""}, Record());
  world_.Step(1);
  ASSERT_TRUE(Visible("ShareDialog"));
  auto* picture = Find("SharePicture")->GetComponent<ui::Image>();
  ASSERT_NE(picture->sprite, nullptr);
  EXPECT_EQ(picture->sprite->width, 4);
  EXPECT_EQ(picture->sprite->height, 3);
  EXPECT_NE(Find("ShareText")->GetComponent<ui::Text>()->text.find("https://example.test/app"),
            std::string::npos);
  EXPECT_FALSE(ui::Click(*game_)) << "the dialog blocks the game beneath";
  EXPECT_FALSE(GameHearsTheCorners());

  ASSERT_TRUE(ClickNamed("ShareConfirm"));
  EXPECT_FALSE(result_.has_value()) << "answers on the next frame";
  world_.Step(1);
  ASSERT_TRUE(result_.has_value());
  EXPECT_EQ(*result_, ShareResult::Shared);
  EXPECT_EQ(clipboard_, "Explore\nhttps://example.test/app\n");
  // Compares the bytes of the two files, so the picture has to be copied as it is and not encoded
  // again.
  EXPECT_EQ(ReadFile(sheet_->LastCopiedPicture()), ReadFile(path));
  EXPECT_FALSE(Visible("ShareDialog"));
  EXPECT_TRUE(GameHearsTheCorners());
}

TEST_F(ShareDialogTest, CancelReportsNotSharedAndCopiesNothing) {
  sheet_->Share({WritePicture(), "", "text", ""}, Record());
  world_.Step(1);
  ASSERT_TRUE(ClickNamed("ShareCancel"));
  world_.Step(1);
  ASSERT_TRUE(result_.has_value());
  EXPECT_EQ(*result_, ShareResult::NotShared);
  EXPECT_TRUE(clipboard_.empty());
  // This is where the copy would be: the pictures folder from SetUp plus the name of the shared
  // file.
  EXPECT_FALSE(PathExists(world_.dataDir() + "/Pictures/screenshot.png"));
  EXPECT_FALSE(Visible("ShareDialog"));
}

TEST_F(ShareDialogTest, AnUnreadablePictureStillLetsThePlayerAnswer) {
  const std::string path = world_.dataDir() + "/broken.png";
  WriteFile(path, "not a png");
  // The file exists but does not decode, so the dialog has to open without a sprite, show its note
  // and still take an answer.
  sheet_->Share({path, "", "text", ""}, Record());
  world_.Step(1);
  EXPECT_EQ(Find("SharePicture")->GetComponent<ui::Image>()->sprite, nullptr);
  EXPECT_TRUE(Find("SharePictureNote")->GetComponent<ui::Text>()->enabled());
  EXPECT_TRUE(ClickNamed("ShareCancel"));
  world_.Step(1);
  EXPECT_EQ(result_, ShareResult::NotShared);
}

TEST_F(ShareDialogTest, AnAdShowsAboveAnOpenDialog) {
  // The dialog is requested first and the ad second, and both appear in the same frame.
  sheet_->Share({WritePicture(), "", "text", ""}, Record());
  sim_->ShowInterstitial({});
  world_.Step(1);
  ASSERT_TRUE(Visible("ShareDialog"));
  ASSERT_TRUE(Visible("AdCard"));
  // Visibility was asserted above, so false here means that the press was blocked and not that the
  // button is missing.
  EXPECT_FALSE(ClickNamed("ShareConfirm")) << "the ad card is on top";
}

TEST_F(OverlayTest, TheOverlaySurvivesASceneLoad) {
  SceneManager::Register("Other", [] { CreateGameObject("OtherRoot"); });
  sim_->ShowBanner(BannerPosition::Bottom, BannerType::Smart);
  world_.Step(1);
  GameObject* root = services::OverlayRoot();
  ASSERT_NE(root, nullptr);
  SceneManager::LoadScene("Other");
  world_.Step(2);
  // The same pointer means that the root was carried over, not destroyed and built again for the
  // new scene.
  EXPECT_EQ(services::OverlayRoot(), root);
  EXPECT_TRUE(Visible("AdBanner"));
}

// A listener the way the game's ads manager is written: logs on the calling thread, hands
// the state to the main thread.
TEST_F(OverlayTest, AnAppStateChangeFromAnotherThreadRunsOnTheMainThreadNextFrame) {
  // Atomic because the listener writes it on another thread while the test's thread reads it; the
  // other two results are written on the main thread and need no such care.
  std::atomic<bool> deliveredOffMain{false};
  std::optional<AppState> ranWith;
  bool ranOnMain = false;
  sim_->AddAppStateListener([&](AppState state) {
    deliveredOffMain = !MainThread::IsMainThread();
    // The state is captured by value: the listener's parameter is gone by the time the posted task
    // runs in the next frame.
    sim_->PostToMainThread([&, state] {
      ranWith = state;
      ranOnMain = MainThread::IsMainThread();
    });
  });
  std::thread window([] { services::NotifyAppState(false); });
  window.join();
  // Joining covers just the thread that sent the notice. This waits for the listener itself, so
  // its flag is set and its task is queued before the checks.
  sim_->WaitForAppStateDelivery();
  EXPECT_TRUE(deliveredOffMain);
  EXPECT_FALSE(ranWith.has_value()) << "nothing runs before the next frame";
  // The step runs the queued task, and the false passed to NotifyAppState arrives as Background.
  world_.Step(1);
  ASSERT_TRUE(ranWith.has_value());
  EXPECT_EQ(*ranWith, AppState::Background);
  EXPECT_TRUE(ranOnMain);
}

}  // namespace
}  // namespace tov::testing
