/*
 * Moves a match between its phases through one shared flag, PlayerMovement::isGameEnded: Start
 * raises it while the instructions show, LetsStartTheGame lowers it, and IsGameCompleted raises it
 * again on a win or a loss. Coin, diamond and minute updates write their objective slot and call
 * IsGameCompleted once their own goal is met. That method weighs the slots together, so a single
 * met goal need not end the match. When it does end, the same call stops the clock, opens the end
 * panel and fills in the totals.
 */
#include "match/game_manager.h"

#include "enemies/enemy_manager.h"
#include "frontend/menu_calls.h"
#include "frontend/sound_manager.h"
#include "match/mode_manager.h"
#include "match/stopwatch.h"
#include "platform/services/app_info.h"
#include "platform/services/services.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "player/player_movement.h"

namespace tov {

namespace {

using Cue = SoundManager::SoundType;

// A scene without a sound service or panel animator still plays (frontend/menu_calls.h).
void Play(Cue cue) { menu::PlaySound(cue); }
void Open(const Ref<GameObject>& panel) { menu::Open(panel.get()); }
void Close(const Ref<GameObject>& panel) { menu::Close(panel.get()); }

bool ReachedOrEmpty(const std::optional<Objective>& slot) { return !slot || slot->IsReached(); }

}  // namespace

// The Start, Complete and Fail events all take their name from here, so they pair up as long as
// gameMode stays the same during a match.
std::string GameManager::ProgressionName() { return "Level" + NameOf(ModeManager::gameMode); }

void GameManager::Awake() {
  const int index = ToInt(selectedMap);
  // The range tests must come before the element is read. With three templates, 0 to 2 pass and 3
  // is refused; the last test catches an entry that was left empty.
  if (index < 0 || index >= static_cast<int>(levelsPrefab.size()) || !levelsPrefab[index]) {
    Debug::Log("No level template for the map " + NameOf(selectedMap));
    return;
  }
  GameObject* level = Instantiate(levelsPrefab[index]);
  level->name = NameOf(selectedMap);
}

void GameManager::Start() {
  instance = this;
  // PauseGame may have left the global scale at 0, and neither RestartGame nor GoToHome puts it
  // back, so a scene entered from the pause panel would otherwise stand still.
  Time::timeScale = 1;
  Open(instructionsPanel);
  // Nothing is under way until the start button: with the flag up, the stopwatch reports no
  // minutes and the match recorder takes no samples.
  PlayerMovement::isGameEnded = true;
}

void GameManager::LetsStartTheGame() {
  Play(Cue::ButtonClick);
  Services::Analytics().ProgressionEvent(ProgressionStatus::Start, ProgressionName());
  if (Stopwatch::instance) Stopwatch::instance->Begin();
  if (coinsProgress) coinsProgress->fillAmount(0);
  if (diamondProgress) diamondProgress->fillAmount(0);
  Open(gameplayUI);
  Close(instructionsPanel);
  PlayerMovement::isGameEnded = false;
}

void GameManager::UpdateCoinsObjective() {
  // Coins past the goal change nothing, so the count stops at requiredAmount. With 9 of 10, the
  // next coin fills the bar to 1 and asks for the outcome.
  if (!coinObjective || coinObjective->IsReached()) return;
  coinObjective->currentAmount += 1;
  // The casts come before the division: 3 of 12 gives 0.25, where integers would give 0.
  if (coinsProgress)
    coinsProgress->fillAmount(static_cast<float>(coinObjective->currentAmount) /
                              static_cast<float>(coinObjective->requiredAmount));
  if (coinObjective->IsReached()) IsGameCompleted(false, "");
}

void GameManager::UpdateDiamondsObjective() {
  if (!diamondsObjective) return;
  diamondsObjective->currentAmount += 1;
  if (diamondProgress)
    diamondProgress->fillAmount(static_cast<float>(diamondsObjective->currentAmount) /
                                static_cast<float>(diamondsObjective->requiredAmount));
  if (diamondsObjective->IsReached()) IsGameCompleted(false, "");
}

void GameManager::UpdateTimeObjective(int minute, const std::string& timeString) {
  if (!timeObjective) return;
  // The minute is stored, not added, because the stopwatch passes its whole running total.
  timeObjective->currentAmount = minute;
  if (minute >= timeObjective->requiredAmount) IsGameCompleted(false, timeString);
}

void GameManager::IsGameCompleted(bool isCaught, const std::string& timeString) {
  // The time goal is left out of the win test. If the last minute arrives with coins at 10 of 10
  // but diamonds at 4 of 5, won is false and timeReached is true, so the match is lost.
  const bool won = ReachedOrEmpty(coinObjective) && ReachedOrEmpty(diamondsObjective) &&
                   ReachedOrEmpty(agentObjective);
  if (won) {
    PlayerMovement::isGameEnded = true;
    Play(Cue::GameCompletion);
    Services::Analytics().ProgressionEvent(ProgressionStatus::Complete, ProgressionName());
    if (particleSystem) particleSystem->SetActive(true);
  }

  // A match without a time record can only be lost by a capture.
  const bool timeReached = timeObjective && timeObjective->IsReached();
  const bool lost = isCaught || (!won && timeReached);
  if (lost) {
    EnemyManager::ChangeEnemyStateTo(EnemyState::Dance, "Taunt", true);
    Services::Analytics().ProgressionEvent(ProgressionStatus::Fail, ProgressionName());
    Play(Cue::GameLose);
    PlayerMovement::isGameEnded = true;
  }

  // Leaves a match that is still open untouched: the last coin with diamonds at 2 of 5 gets here
  // with neither branch taken and the flag still down.
  if (!PlayerMovement::isGameEnded) return;

  if (Stopwatch::instance) Stopwatch::instance->isGameOver();
  // Both images follow the one result, so exactly one of them shows, whatever the scene had set.
  if (vicotryImage) vicotryImage->SetActive(won);
  if (loseImage) loseImage->SetActive(!won);
  Services::Ads().ShowInterstitial({});
  Open(gameEndPanel);
  UpdateUIElements(timeString);
}

void GameManager::UpdateUIElements(const std::string& timeString) {
  auto set = [](const Ref<ui::Text>& label, const std::string& text) {
    if (label) label->text = text;
  };
  // Without a record there are no amounts to print, so the labels of an empty slot keep the text
  // they had.
  if (coinObjective) {
    set(targetCoins, std::to_string(coinObjective->requiredAmount));
    set(userCoins, std::to_string(coinObjective->currentAmount));
  }
  if (diamondsObjective) {
    set(targetDiamonds, std::to_string(diamondsObjective->requiredAmount));
    set(userDiamonds, std::to_string(diamondsObjective->currentAmount));
  }
  if (timeObjective) {
    set(targetTime, std::to_string(timeObjective->requiredAmount));
    set(userTime, timeString);
  }
}

void GameManager::PauseGame(bool isPause) {
  // A scale of 0 stops game time, which the stopwatch reads, so the match clock needs no Pause
  // call of its own.
  Time::timeScale = isPause ? 0.0f : 1.0f;
  Play(Cue::ButtonClick);
  if (isPause)
    Open(pausePanel);
  else
    Close(pausePanel);
}

void GameManager::RestartGame() {
  Play(Cue::ButtonClick);
  Services::Analytics().DesignEvent(std::string(AppInfo::DisplayName()) + ":" +
                                    std::string(AppInfo::Version()) + ":Restart:Restart Game");
  SceneManager::LoadScene("Gameplay");
}

void GameManager::GoToHome() {
  Play(Cue::ButtonClick);
  Services::Analytics().ProgressionEvent(ProgressionStatus::Fail, ProgressionName());
  SceneManager::LoadScene("Home Scene");
  Services::Ads().ShowInterstitial({});
}

}  // namespace tov
