#pragma once
// The home menu's controller: the start panel with the player's name and character, the
// map, mode and difficulty choices, the background load of the match behind a progress
// bar, the settings and sound switch, the outfit shop and selection, the daily reward, the
// share, like and rate links and coins for a rewarded ad. Choices are read from the
// position of the pressed control among its siblings, so the scene's card, button and
// entry orders follow the Maps, GameMode and DifficultyLevel enums.
#include <memory>
#include <string>

#include "match/enums.h"
#include "platform/core/engine.h"

namespace tov::ui {
class Dropdown;
class Image;
class InputField;
class Text;
}  // namespace tov::ui

namespace tov {

class AsyncOperation;

class HomeScene : public Behaviour {
 public:
  Ref<GameObject> playerSelectionPanel;
  Ref<GameObject> settingPanel;
  Ref<GameObject> startPanel;
  Ref<GameObject> shopPanel;
  Ref<GameObject> mapSelectionPanel;
  Ref<GameObject> modeSelectionPanel;
  Ref<GameObject> loadingPanel;
  Ref<GameObject> rewardPanel;
  Ref<ui::Text> playerNameText;
  Ref<ui::InputField> inputField;
  Ref<ui::Dropdown> dropDown;  // entries in DifficultyLevel order
  Ref<ui::Image> fillImage;
  Ref<ui::Image> icon;  // attached to the share text
  Ref<GameObject> IsMusicOn;
  Ref<Transform> playerHolder;  // one child per outfit index
  Ref<GameObject> toastObj;
  GameState currentGameState = GameState::Home;

  static constexpr int kAdRewardCoins = 50;
  static constexpr int kToastSeconds = 1;

  // "PlayerName", "Player Name" when absent. Writing does not save the store; it fills
  // the name label and the name input.
  std::string PlayerName() const;
  void PlayerName(const std::string& value);
  // "SelectedSkin", 0 when absent. Writing saves the store at once.
  int SelectedSkin() const;
  void SelectedSkin(int value);

  void PlayButton();
  void MapSelectionPanel(bool isOpen);
  void ModeSelection(bool isOpen);
  void SelectMode();
  void ChangeDifficultyLevel();
  void SettingPanel(bool isOpen);
  void ChangePlayerName();
  void ShareUs();
  void likeUs();
  void rateUs();
  void WatchAdToGetCoins();
  void rewardofWatchingVideoAds(bool isdone);
  void musicFunction();

  void ChangeSkin(bool IsStart);
  void OpenPlayerSelectionPanel(bool isOpen);
  void ShopPanel(bool isOpen);

  void OpenDailyRewardPanel();
  void OnClaimPrizeDailyRewards(int day);

  // The background load of "Gameplay" while it runs (the bench and the driver read it).
  const std::shared_ptr<AsyncOperation>& Loading() const { return loading_; }

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  const char* ReportName() const override { return "HomeScene"; }
  void Report(nlohmann::json& fields) const override;

 private:
  void ChangePlayerOutfit(int index);
  void ActiveCurrentCharacter();
  static void SendDesignEvent(const std::string& suffix);
  Routine LoadSceneWithProgress();

  std::shared_ptr<AsyncOperation> loading_;
  Subscription claimSubscription_;
};

}  // namespace tov
