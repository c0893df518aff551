#pragma once
// The match controller of the gameplay scene: creates the chosen level, holds the match's
// objectives, advances them, decides the outcome and runs the end of the match. Its
// buttons start, pause, restart and leave the match.
#include <optional>
#include <string>
#include <vector>

#include "match/enums.h"
#include "match/objective.h"
#include "platform/core/engine.h"

namespace tov::ui {
class Image;
class Text;
}  // namespace tov::ui

namespace tov {

class GameManager : public Behaviour {
 public:
  inline static Ref<GameManager> instance;

  // An empty slot holds no record: the updates skip it and the win test counts it as met.
  std::optional<Objective> coinObjective;
  std::optional<Objective> diamondsObjective;
  std::optional<Objective> timeObjective;   // whole minutes of the match clock
  std::optional<Objective> agentObjective;  // no code creates or advances it

  Ref<ui::Image> coinsProgress;
  Ref<ui::Image> diamondProgress;
  Ref<GameObject> instructionsPanel;
  Ref<GameObject> gameplayUI;
  Ref<GameObject> gameEndPanel;
  Ref<GameObject> pausePanel;
  Ref<ui::Text> targetCoins;
  Ref<ui::Text> targetDiamonds;
  Ref<ui::Text> targetTime;
  Ref<ui::Text> userCoins;
  Ref<ui::Text> userDiamonds;
  Ref<ui::Text> userTime;
  Ref<GameObject> vicotryImage;
  Ref<GameObject> loseImage;
  Ref<GameObject> particleSystem;
  std::vector<Prefab> levelsPrefab;  // indexed by Maps

  inline static Maps selectedMap = Maps::Home;

  // From the pickups and the clock.
  void UpdateCoinsObjective();
  void UpdateDiamondsObjective();
  void UpdateTimeObjective(int minute, const std::string& timeString);
  // `timeString` is the clock text when the clock decides, empty otherwise.
  void IsGameCompleted(bool isCaught, const std::string& timeString);

  // Buttons.
  void LetsStartTheGame();
  void PauseGame(bool isPause);
  void RestartGame();
  void GoToHome();

  // "Level" followed by the current game mode's name.
  static std::string ProgressionName();

  void Awake() override;
  void Start() override;

 private:
  void UpdateUIElements(const std::string& timeString);
};

}  // namespace tov
