// The one wallet of the run across scene loads: each scene brings its card and a copy of
// the wallet; the copy hands the card over and the first wallet drives it.
#include <string>

#include <gtest/gtest.h>

#include "content/templates/flip_sprites.h"
#include "content/templates/wallet.h"
#include "economy/currency_manager.h"
#include "platform/core/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"
#include "support/test_world.h"

namespace tov {
namespace {

struct WalletScenes : ::testing::Test {
  test::TestWorld world;

  void SetUp() override {
    Prefs::Open(world.dataDir() + "/prefs.db");
    for (const char* name : {"First", "Second"})
      SceneManager::Register(name, [] {
        GameObject* canvas = ui::theme::MakeCanvas("Canvas");
        templates::CreateWallet(canvas->transform(),
                                ui::theme::Place::At({1, 0}, {-40, 40}, {320, 154}));
      });
  }
  void TearDown() override {
    World::Reset();
    SceneManager::Reset();
    Prefs::Close();
  }

  void Load(const std::string& scene) {
    SceneManager::LoadScene(scene);
    world.Step(2);
  }
  static ui::Text* Label(const char* name) {
    GameObject* go = FindAnyObject(name);
    return go ? go->GetComponent<ui::Text>() : nullptr;
  }
};

TEST_F(WalletScenes, TheSurvivingWalletDrivesTheLabelsOfTheLoadedScene) {
  Load("First");
  CurrencyManager* wallet = CurrencyManager::instance.get();
  ASSERT_NE(wallet, nullptr);
  ASSERT_NE(Label("coinText"), nullptr);
  EXPECT_EQ(Label("coinText")->text, "200");
  EXPECT_EQ(Label("diamondText")->text, "20");

  // A payment that is still counting up when the next scene comes.
  wallet->AddCoins(600);  // 120 steps of 5
  world.Step(20);
  const char* scenes[] = {"Second", "First", "Second", "Second"};
  for (const char* scene : scenes) {
    SCOPED_TRACE(scene);
    Load(scene);
    EXPECT_EQ(FindObjectsOfType<CurrencyManager>().size(), 1u);
    EXPECT_EQ(CurrencyManager::instance.get(), wallet);
    ui::Text* label = Label("coinText");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(wallet->coinText.get(), label);
    EXPECT_EQ(label->text, std::to_string(wallet->Coins()));
    world.Step(10);
    EXPECT_EQ(label->text, std::to_string(wallet->Coins()));
    // The icon of this scene is the one that flips.
    auto* icon = FindAnyObject("coinImage")->GetComponent<ui::Image>();
    EXPECT_EQ(wallet->coinImage.get(), icon);
  }
  world.Step(120);
  EXPECT_EQ(wallet->Coins(), 800);
  EXPECT_EQ(Label("coinText")->text, "800");
  wallet->AddDiamonds(3);
  world.Step(5);
  EXPECT_EQ(Label("diamondText")->text, "23");
  // At rest, the icons show their first frames.
  EXPECT_EQ(FindAnyObject("coinImage")->GetComponent<ui::Image>()->sprite,
            templates::CoinFlipFrames().front());
}

}  // namespace
}  // namespace tov
