/*
 * Turns presses in the home menu into saved settings and into the static choices held by
 * GameManager and ModeManager. Start restores the name, character and sound mark; after that the
 * handlers run as controls are pressed. The path to a match is PlayButton, ModeSelection,
 * SelectMode: map first, then mode, then a coroutine that loads the gameplay scene. Payouts from
 * ads and daily rewards go through Wallet, and their callbacks hold a Ref to the scene so that
 * they do nothing once it is gone.
 */
#include "frontend/home_scene.h"

#include <nlohmann/json.hpp>

#include "economy/currency_manager.h"
#include "economy/global_values.h"
#include "economy/player_outfit.h"
#include "economy/pref_keys.h"
#include "frontend/home_links.h"
#include "frontend/menu_calls.h"
#include "frontend/toast.h"
#include "match/game_manager.h"
#include "match/mode_manager.h"
#include "platform/prefs/prefs.h"
#include "platform/services/app_info.h"
#include "platform/services/daily_rewards.h"
#include "platform/services/services.h"
#include "platform/ui/button.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"

namespace tov {

namespace {

constexpr const char* kGameplayScene = "Gameplay";

// The control just pressed: the element the event system selected last.
GameObject* LastSelected() {
  // Must be read inside the press handler itself: a later selection would replace the pressed
  // control. Gives null without an event system or a selection.
  ui::EventSystem* events = ui::EventSystem::current();
  return events ? events->currentSelectedGameObject() : nullptr;
}

// -1 stands for "no control"; callers test for a negative index before casting it to an enum or
// using it as an outfit.
int SiblingIndexOf(GameObject* object) {
  return object ? object->transform()->GetSiblingIndex() : -1;
}

CurrencyManager* Wallet() {
  CurrencyManager* wallet = CurrencyManager::Registered();
  if (!wallet) Debug::Log("The home scene has no wallet");
  return wallet;
}

// The index can come straight from saved data, so one outside the holder's children is ignored.
// With 3 children, indices 0 to 2 work and 3 does nothing.
void ShowChild(const Ref<Transform>& holder, int index, bool shown) {
  if (!holder || index < 0 || index >= holder->childCount()) return;
  holder->GetChild(index)->gameObject()->SetActive(shown);
}

}  // namespace

std::string HomeScene::PlayerName() const {
  return Prefs::GetString(PrefKeys::kPlayerName, std::string(PrefKeys::kPlayerNameDefault));
}

// Stores the name and mirrors it in both widgets. The input field is set without notification, so
// a handler listening for edits is not triggered by this write.
void HomeScene::PlayerName(const std::string& value) {
  Prefs::SetString(PrefKeys::kPlayerName, value);
  if (playerNameText) playerNameText->text = value;
  if (inputField) inputField->SetTextWithoutNotify(value);
}

int HomeScene::SelectedSkin() const {
  return Prefs::GetInt(PrefKeys::kSelectedSkin, PrefKeys::kSelectedSkinDefault);
}

void HomeScene::SelectedSkin(int value) {
  Prefs::SetInt(PrefKeys::kSelectedSkin, value);
  Prefs::Save();
}

// The subscription is tied to the enabled state: OnDisable replaces it with an empty one, so a
// disabled scene stops receiving claims and enabling it again does not pay a claim twice.
void HomeScene::OnEnable() {
  claimSubscription_ = DailyRewards::onClaimPrize.Subscribe(
      [self = Ref<HomeScene>(this)](int day) {
        if (self) self->OnClaimPrizeDailyRewards(day);
      },
      this);
}

void HomeScene::OnDisable() { claimSubscription_ = Subscription(); }

void HomeScene::Start() {
  // The flag is static and outlives this scene, so only the first home scene of the run makes its
  // toast object persistent.
  if (!GlobalValues::isPrefabsLoaded) {
    if (toastObj) DontDestroyOnLoad(toastObj.get());
    GlobalValues::isPrefabsLoaded = true;
  }
  // Time scale is global and survives scene loads; a value left over from a paused or slowed match
  // would otherwise carry on here.
  Time::timeScale = 1.0f;
  // Reads the saved name, or the default, and writes it back: the write is what fills the label
  // and the input field.
  PlayerName(PlayerName());
  // Each start of the home scene drops an earlier difficulty choice back to Easy.
  ModeManager::difficultyLevel = DifficultyLevel::Easy;
  if (IsMusicOn) IsMusicOn->SetActive(GlobalValues::isMusicOn());
  ActiveCurrentCharacter();
  Services::Analytics().Initialize();
}

void HomeScene::PlayButton() {
  menu::PlayClick();
  currentGameState = GameState::MapSelection;
  MapSelectionPanel(true);
}

void HomeScene::MapSelectionPanel(bool isOpen) {
  menu::PlayClick();
  if (isOpen) {
    menu::Open(mapSelectionPanel.get());
    menu::Close(startPanel.get());
  } else {
    menu::Open(startPanel.get());
    menu::Close(mapSelectionPanel.get());
  }
}

void HomeScene::ModeSelection(bool isOpen) {
  menu::PlayClick();
  if (!isOpen) {
    menu::Open(mapSelectionPanel.get());
    menu::Close(modeSelectionPanel.get());
    return;
  }
  GameObject* pressed = LastSelected();
  // The pressed button sits inside the map card, so the card's own position, not the button's,
  // gives the map: the second card has index 1, which is Maps::Home.
  Transform* card = pressed ? pressed->transform()->parent() : nullptr;
  if (!card) {
    Debug::Log("A map card was pressed without a card to read the map from");
    return;
  }
  const int map = card->GetSiblingIndex();
  GameManager::selectedMap = static_cast<Maps>(map);
  // PlayGround stops here with a toast; the map panel stays open so another card can be picked.
  if (GameManager::selectedMap == Maps::PlayGround) {
    Toast::Show("Coming Soon !!", kToastSeconds);
    return;
  }
  menu::Open(modeSelectionPanel.get());
  menu::Close(mapSelectionPanel.get());
}

void HomeScene::SelectMode() {
  menu::PlayClick();
  const int mode = SiblingIndexOf(LastSelected());
  if (mode < 0) {
    Debug::Log("A mode was chosen without a pressed mode button");
    return;
  }
  // The button's position is the mode: the third button has index 2, GameMode::CoinCollection. It
  // must be set before the event below, which reports its name.
  ModeManager::gameMode = static_cast<GameMode>(mode);
  SendDesignEvent("Mode:" + NameOf(ModeManager::gameMode));
  // Switched directly instead of through menu::Close and menu::Open, so neither panel waits for an
  // animation before the load begins.
  if (modeSelectionPanel) modeSelectionPanel->SetActive(false);
  if (loadingPanel) loadingPanel->SetActive(true);
  StartCoroutine("LoadSceneWithProgress", LoadSceneWithProgress());
}

// Polls the load once per frame and copies its progress to the bar. Ends at once if no load could
// be started.
Routine HomeScene::LoadSceneWithProgress() {
  loading_ = SceneManager::LoadSceneAsync(kGameplayScene);
  if (!loading_) co_return;
  bool done = false;
  while (!done) {
    // Progress is copied before the done flag is read, so the bar also receives the value of the
    // finishing pass.
    if (fillImage) fillImage->fillAmount(loading_->progress());
    done = loading_->isDone();
    co_await WaitForEndOfFrame{};
  }
}

void HomeScene::ChangeDifficultyLevel() {
  menu::PlayClick();
  // The entry's index is cast directly to the enum, so reordering the dropdown changes what each
  // entry means: entry 2 is Hard.
  if (dropDown) ModeManager::difficultyLevel = static_cast<DifficultyLevel>(dropDown->value());
}

void HomeScene::SettingPanel(bool isOpen) {
  menu::PlayClick();
  if (isOpen)
    menu::Open(settingPanel.get());
  else
    menu::Close(settingPanel.get());
}

void HomeScene::ChangePlayerName() {
  if (inputField) PlayerName(inputField->text());
}

void HomeScene::ShareUs() {
  menu::PlayClick();
  links::ShareScreenshotWithText(icon.get(), false);
}

void HomeScene::likeUs() {
  menu::PlayClick();
  links::OpenLikeUsLink();
}

void HomeScene::rateUs() {
  menu::PlayClick();
  links::OpenRateUsLink();
}

void HomeScene::WatchAdToGetCoins() {
  Ads& ads = Services::Ads();
  // The ad can finish long after this call, when the scene may have been left; the Ref is tested
  // before the reward is paid.
  auto callback = [self = Ref<HomeScene>(this)](bool rewarded) {
    if (self) self->rewardofWatchingVideoAds(rewarded);
  };
  // A rewarded video is preferred and the rewarded interstitial is the fallback; both report to
  // the same callback, so the payout is equal.
  if (ads.IsRewardedVideoAvailable())
    ads.ShowRewardedVideo(callback);
  else if (ads.IsRewardedInterstitialAvailable())
    ads.ShowRewardedInterstitial(callback);
  else
    Toast::Show("Ad isn't available", kToastSeconds);
}

void HomeScene::rewardofWatchingVideoAds(bool isdone) {
  // An ad that reports no reward pays nothing.
  if (!isdone) return;
  if (CurrencyManager* wallet = Wallet()) wallet->AddCoins(kAdRewardCoins);
}

void HomeScene::musicFunction() {
  const bool on = !GlobalValues::isMusicOn();
  // Saved before the music and the mark follow, so all three agree on the new state.
  GlobalValues::isMusicOn(on);
  if (SoundManager::instance) SoundManager::instance->PlayBackGroundSound(on);
  if (IsMusicOn) IsMusicOn->SetActive(on);
}

void HomeScene::ChangeSkin(bool IsStart) {
  if (IsStart) return;
  menu::PlayClick();
  GameObject* pressed = LastSelected();
  const int index = SiblingIndexOf(pressed);
  // A valid index also proves that pressed is not null, which the component lookup below relies
  // on. Pressing the outfit already worn ends here, before any unlocking.
  if (index < 0 || index == SelectedSkin()) return;
  auto* outfit = pressed->GetComponent<PlayerOutfit>();
  // A button without a PlayerOutfit has nothing to unlock, so its outfit is put on directly.
  if (!outfit) {
    ChangePlayerOutfit(index);
  } else if (outfit->UnlockOutfit()) {
    ChangePlayerOutfit(index);
  } else {
    Toast::Show("You Don't Have Enough Coins", kToastSeconds);
  }
}

void HomeScene::ChangePlayerOutfit(int index) {
  // The old character is hidden before the new index is stored, because afterwards the saved
  // selection no longer tells which child was showing.
  ShowChild(playerHolder, GlobalValues::SelectedSkin(), false);
  SelectedSkin(index);
  ShowChild(playerHolder, index, true);
}

void HomeScene::ActiveCurrentCharacter() {
  ShowChild(playerHolder, GlobalValues::SelectedSkin(), true);
}

void HomeScene::OpenPlayerSelectionPanel(bool isOpen) {
  PlayerName(PlayerName());
  menu::PlayClick();
  if (isOpen) {
    menu::Open(playerSelectionPanel.get());
    menu::Close(startPanel.get());
    SendDesignEvent("Selection: PlayerSelection");
  } else {
    menu::Open(startPanel.get());
    menu::Close(playerSelectionPanel.get());
  }
}

void HomeScene::ShopPanel(bool isOpen) {
  menu::PlayClick();
  if (isOpen)
    menu::Open(shopPanel.get());
  else
    menu::Close(shopPanel.get());
}

void HomeScene::OpenDailyRewardPanel() {
  menu::PlayClick();
  menu::Open(rewardPanel.get());
}

void HomeScene::OnClaimPrizeDailyRewards(int day) {
  if (!DailyRewards::instance) {
    Debug::Log("A daily reward was claimed without the daily rewards");
    return;
  }
  const DailyReward reward = DailyRewards::instance->GetReward(day);
  if (CurrencyManager* wallet = Wallet()) {
    // Any unit other than the exact text "Coins" is paid as diamonds.
    if (reward.unit == "Coins")
      wallet->AddCoins(reward.reward);
    else
      wallet->AddDiamonds(reward.reward);
  }
  PrefKeys::AddToRewardTotal(reward.reward);
}

void HomeScene::SendDesignEvent(const std::string& suffix) {
  Services::Analytics().DesignEvent(std::string(AppInfo::DisplayName()) + ":" +
                                    std::string(AppInfo::Version()) + suffix);
}

void HomeScene::Report(nlohmann::json& fields) const {
  fields["currentGameState"] = NameOf(currentGameState);
  fields["PlayerName"] = PlayerName();
  fields["SelectedSkin"] = SelectedSkin();
  fields["selectedMap"] = NameOf(GameManager::selectedMap);
  fields["gameMode"] = NameOf(ModeManager::gameMode);
  fields["difficultyLevel"] = NameOf(ModeManager::difficultyLevel);
  fields["loading"] = static_cast<bool>(loading_);
  // Without a load operation the progress is reported as 0.
  fields["loadProgress"] = loading_ ? loading_->progress() : 0.0f;
}

}  // namespace tov
