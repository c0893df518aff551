#include "economy/currency_manager.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "economy/ui_coin_flip.h"
#include "platform/core/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/tween/tween.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "support/test_world.h"

namespace tov {
namespace {

constexpr std::string_view kCoins = "Tovrane_Coins";
constexpr std::string_view kDiamonds = "Tovrane_Diamonds";

std::vector<Sprite> Frames(int count) {
  std::vector<Sprite> frames;
  for (int i = 0; i < count; ++i) frames.push_back(std::make_shared<const tov::Image>(1, 1));
  return frames;
}

// Which of `frames` the image shows; -1 for none of them.
int FrameOf(const ui::Image* image, const std::vector<Sprite>& frames) {
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (image->sprite == frames[i]) return static_cast<int>(i);
  return -1;
}

// Runs `look` in every late update: what the frame shows once tweens have moved.
struct LateProbe : Behaviour {
  std::function<void()> look;
  void LateUpdate() override {
    if (look) look();
  }
};

struct WalletStage : ::testing::Test {
  test::TestWorld world;
  ui::Text* coinLabel = nullptr;
  ui::Text* diamondLabel = nullptr;
  ui::Image* coinIcon = nullptr;
  ui::Image* diamondIcon = nullptr;

  void SetUp() override {
    Prefs::Open(world.dataDir() + "/prefs.db");
    Debug::ClearBuffer();
  }
  void TearDown() override { Prefs::Close(); }

  // A wallet with its own labels and icons, as a scene brings it.
  CurrencyManager* MakeWallet(const std::string& suffix = "") {
    coinLabel = CreateGameObject("coinText" + suffix)->AddComponent<ui::Text>();
    diamondLabel = CreateGameObject("diamondText" + suffix)->AddComponent<ui::Text>();
    coinIcon = CreateGameObject("coinImage" + suffix)->AddComponent<ui::Image>();
    diamondIcon = CreateGameObject("diamondImage" + suffix)->AddComponent<ui::Image>();
    ConstructionScope scope;
    auto* wallet = CreateGameObject("CurrencyManager" + suffix)->AddComponent<CurrencyManager>();
    wallet->coinText = coinLabel;
    wallet->diamondText = diamondLabel;
    wallet->coinImage = coinIcon;
    wallet->diamondImage = diamondIcon;
    wallet->coinSprites = coinFrames;
    wallet->diamondSprites = diamondFrames;
    return wallet;
  }

  int Balance() const { return Prefs::GetInt(kCoins, -999999); }

  std::vector<Sprite> coinFrames = Frames(6);
  std::vector<Sprite> diamondFrames = Frames(4);
};

TEST_F(WalletStage, AFirstRunStoresAndShowsTheDefaults) {
  ASSERT_FALSE(Prefs::HasKey(kCoins));
  MakeWallet();
  world.Step(1);
  EXPECT_EQ(coinLabel->text, "200");
  EXPECT_EQ(diamondLabel->text, "20");
  EXPECT_EQ(Prefs::GetInt(kCoins, -1), 200);
  EXPECT_EQ(Prefs::GetInt(kDiamonds, -1), 20);
  EXPECT_EQ(Prefs::DirtyCount(), 0u);  // saved, not only set
}

// Each payment counts up one step a frame, in the step sizes of its range, and pays the
// whole amount: the remainder of the division rides on the last step.
TEST_F(WalletStage, ACountUpPaysTheWholeAmountInItsSteps) {
  struct Case {
    int amount;
    int steps;
    int size;
  };
  const Case cases[] = {{1, 1, 1},     {99, 99, 1},    {100, 20, 5},   {123, 24, 5},
                        {999, 199, 5}, {1000, 20, 50}, {1020, 20, 50}, {1049, 20, 50}};
  CurrencyManager* wallet = MakeWallet();
  world.Step(1);
  for (const Case& c : cases) {
    SCOPED_TRACE("amount " + std::to_string(c.amount));
    const int before = Balance();
    wallet->AddCoins(c.amount);
    // Owed in the store from the moment of the call.
    EXPECT_EQ(Prefs::GetInt(CurrencyManager::kUnpaidCoinsKey, 0), c.amount);
    EXPECT_EQ(Prefs::DirtyCount(), 0u);
    std::vector<int> increments;
    int last = before;
    for (int frame = 0; frame < c.steps + 30; ++frame) {
      world.Step(1);
      const int now = Balance();
      if (now != last) increments.push_back(now - last);
      // Balance and owed rest always add up to the whole payment.
      EXPECT_EQ(now + Prefs::GetInt(CurrencyManager::kUnpaidCoinsKey, 0), before + c.amount);
      EXPECT_EQ(coinLabel->text, std::to_string(now));
      last = now;
    }
    ASSERT_EQ(static_cast<int>(increments.size()), c.steps);
    for (int i = 0; i + 1 < c.steps; ++i)
      EXPECT_EQ(increments[static_cast<std::size_t>(i)], c.size);
    EXPECT_EQ(increments.back(), c.size + c.amount - c.steps * c.size);
    EXPECT_EQ(Balance(), before + c.amount);
    EXPECT_EQ(Prefs::GetInt(CurrencyManager::kUnpaidCoinsKey, 0), 0);
  }
}

TEST_F(WalletStage, DiamondsCountUpLikeCoins) {
  CurrencyManager* wallet = MakeWallet();
  world.Step(1);
  wallet->AddDiamonds(123);
  world.Step(24);
  EXPECT_EQ(Prefs::GetInt(kDiamonds, 0), 143);
  EXPECT_EQ(diamondLabel->text, "143");
  EXPECT_EQ(Prefs::GetInt(CurrencyManager::kUnpaidDiamondsKey, 0), 0);
}

TEST_F(WalletStage, NothingOrLessPaysNothingAndRestsTheIcon) {
  CurrencyManager* wallet = MakeWallet();
  world.Step(1);
  for (int amount : {0, -5}) {
    coinIcon->sprite = coinFrames[3];
    wallet->AddCoins(amount);
    EXPECT_EQ(FrameOf(coinIcon, coinFrames), 0);
    world.Step(5);
    EXPECT_EQ(Balance(), 200);
    EXPECT_EQ(FrameOf(coinIcon, coinFrames), 0);  // no flip left running
    EXPECT_EQ(Prefs::GetInt(CurrencyManager::kUnpaidCoinsKey, 0), 0);
  }
}

TEST_F(WalletStage, ADeductionIsAtOnceAndMayGoBelowZero) {
  CurrencyManager* wallet = MakeWallet();
  world.Step(1);
  Debug::ClearBuffer();
  wallet->DeductCoins(250, CurrencyType::Coin);
  EXPECT_EQ(Balance(), -50);
  EXPECT_EQ(coinLabel->text, "-50");
  EXPECT_EQ(Prefs::DirtyCount(), 0u);
  EXPECT_TRUE(Debug::Contains(" sub Coins work"));
  EXPECT_TRUE(Debug::Contains(" coins set"));
}

TEST_F(WalletStage, TwoCountUpsAtOnceBothPayInFull) {
  CurrencyManager* wallet = MakeWallet();
  world.Step(1);
  wallet->AddCoins(123);
  wallet->AddCoins(999);
  world.Step(5);
  // Someone else changes the balance meanwhile: every step reads it again.
  wallet->DeductCoins(10, CurrencyType::Coin);
  world.Step(250);
  EXPECT_EQ(Balance(), 200 + 123 + 999 - 10);
  EXPECT_EQ(FrameOf(coinIcon, coinFrames), 0);
}

// A punch lasts half a second and a new one starts only when none runs.
TEST_F(WalletStage, TheLabelPunchesAboutEveryHalfSecond) {
  CurrencyManager* wallet = MakeWallet();
  world.Step(1);
  wallet->AddCoins(999);  // 199 frames, about 3.3 seconds
  int punches = 0;
  bool wasTweening = false;
  CreateGameObject("Probe")->AddComponent<LateProbe>()->look = [&] {
    const bool tweening = Tween::IsTweening(coinLabel->gameObject());
    if (tweening && !wasTweening) ++punches;
    wasTweening = tweening;
  };
  world.Step(200);
  EXPECT_GE(punches, 6);
  EXPECT_LE(punches, 7);
  world.Step(40);
  EXPECT_EQ(coinLabel->transform()->localScale(), glm::vec3(1.0f));
}

TEST_F(WalletStage, TheCoinFlipsPerFrameTheDiamondByGameTime) {
  CurrencyManager* wallet = MakeWallet();
  world.Step(1);
  wallet->AddCoins(90);
  wallet->AddDiamonds(90);
  // The coin shows the next frame every frame.
  for (int frame = 0; frame < 8; ++frame) {
    const int shown = FrameOf(coinIcon, coinFrames);
    world.Step(1);
    EXPECT_EQ(FrameOf(coinIcon, coinFrames), (shown + 1) % 6);
  }
  // The diamond: ten frames a second of game time.
  int changes = 0;
  for (int frame = 0, shown = FrameOf(diamondIcon, diamondFrames); frame < 60; ++frame) {
    world.Step(1);
    if (FrameOf(diamondIcon, diamondFrames) != shown) ++changes;
    shown = FrameOf(diamondIcon, diamondFrames);
  }
  EXPECT_GE(changes, 9);
  EXPECT_LE(changes, 11);

  // Paused: the diamond freezes, the coin and both count-ups go on.
  Time::timeScale = 0;
  const int diamondShown = FrameOf(diamondIcon, diamondFrames);
  const int coinsBefore = Balance(), diamondsBefore = Prefs::GetInt(kDiamonds, 0);
  int coinChanges = 0;
  for (int frame = 0; frame < 12; ++frame) {
    const int shown = FrameOf(coinIcon, coinFrames);
    world.Step(1);
    if (FrameOf(coinIcon, coinFrames) != shown) ++coinChanges;
    EXPECT_EQ(FrameOf(diamondIcon, diamondFrames), diamondShown);
  }
  EXPECT_EQ(coinChanges, 12);
  EXPECT_EQ(Balance(), coinsBefore + 12);
  EXPECT_EQ(Prefs::GetInt(kDiamonds, 0), diamondsBefore + 12);
  Time::timeScale = 1;
}

// A run that ends in the middle of a count-up leaves the rest owed in the store; the next
// wallet pays it once, and only once.
TEST_F(WalletStage, TheRestOfAnInterruptedCountUpIsPaidByTheNextWallet) {
  CurrencyManager* wallet = MakeWallet();
  world.Step(1);
  wallet->AddCoins(999);
  wallet->AddDiamonds(40);
  world.Step(50);
  const int paidSoFar = Balance() - 200;
  ASSERT_GT(paidSoFar, 0);
  ASSERT_LT(paidSoFar, 999);
  // The run ends: every object with it, without a normal quit.
  World::Reset();
  Prefs::Open(world.dataDir() + "/prefs.db");
  EXPECT_EQ(Prefs::GetInt(CurrencyManager::kUnpaidCoinsKey, 0), 999 - paidSoFar);

  MakeWallet();
  EXPECT_EQ(Balance(), 200 + 999);  // settled as the wallet wakes
  EXPECT_EQ(Prefs::GetInt(kDiamonds, 0), 60);
  world.Step(300);
  EXPECT_EQ(Balance(), 200 + 999);
  EXPECT_EQ(coinLabel->text, "1199");
  EXPECT_EQ(Prefs::GetInt(CurrencyManager::kUnpaidCoinsKey, 0), 0);
}

// The copy a reloaded scene brings hands its labels to the first wallet and goes.
TEST_F(WalletStage, ASecondWalletRemovesItselfAndLendsItsLabels) {
  CurrencyManager* first = MakeWallet("A");
  world.Step(1);
  first->AddCoins(30);
  world.Step(10);
  ui::Text* oldLabel = coinLabel;
  CurrencyManager* second = MakeWallet("B");
  ASSERT_NE(oldLabel, coinLabel);
  EXPECT_EQ(CurrencyManager::instance.get(), first);
  EXPECT_TRUE(second->isBeingDestroyed());
  EXPECT_EQ(coinLabel->text, "210");  // shown at once on the new label
  world.Step(30);
  EXPECT_EQ(Balance(), 230);
  EXPECT_EQ(coinLabel->text, "230");  // the running count-up drives the new label
  EXPECT_EQ(oldLabel->text, "210");
  CurrencyManager::instance->AddCoins(5);
  world.Step(10);
  EXPECT_EQ(coinLabel->text, "235");
  EXPECT_EQ(FindObjectsOfType<CurrencyManager>().size(), 1u);
}

TEST_F(WalletStage, TheCoinPaymentsLogWhatTheyDo) {
  CurrencyManager* wallet = MakeWallet();
  world.Step(1);
  Debug::ClearBuffer();
  wallet->AddCoins(2);
  EXPECT_TRUE(Debug::Contains(" ADD Coins work"));
  world.Step(3);
  EXPECT_TRUE(Debug::Contains(" coins get"));
  EXPECT_TRUE(Debug::Contains(" coins set"));
}

// Notes the frame an image shows when the frame is drawn.
struct DrawnFrames : Behaviour {
  const ui::Image* image = nullptr;
  const std::vector<Sprite>* frames = nullptr;
  std::vector<int> drawn;
  void LateUpdate() override { drawn.push_back(FrameOf(image, *frames)); }
};

TEST(UICoinFlipTest, LoopsEveryFrameFromWhereItsCounterStands) {
  test::TestWorld world;
  const std::vector<Sprite> frames = Frames(3);
  ui::Image* image = CreateGameObject("Icon")->AddComponent<ui::Image>();
  auto* probe = CreateGameObject("Probe")->AddComponent<DrawnFrames>();
  probe->image = image;
  probe->frames = &frames;
  auto* flip = image->gameObject()->AddComponent<UICoinFlip>();
  flip->sprites = frames;
  flip->image = image;
  flip->counter = 2;  // not reset when the loop begins
  world.Step(5);
  EXPECT_EQ(probe->drawn, (std::vector<int>{2, 0, 1, 2, 0}));
}

}  // namespace
}  // namespace tov
