#pragma once
// The match set-up: turns the chosen mode and difficulty into the numbers of one match
// (coin and diamond goals, minutes to stay hidden, enemies, close distance), hands them to
// the game manager, the spawner and the enemies' vision, and writes the goals text. It runs
// once, when the component is created.
#include <string>

#include "match/enums.h"
#include "platform/core/engine.h"

namespace tov::ui {
class Text;
}

namespace tov {

class GameManager;

class ModeManager : public Behaviour {
 public:
  // The five set-up amounts, in the order they are produced.
  struct Amounts {
    int coins = 0;
    int diamonds = 0;
    int time = 0;  // whole minutes
    int enemies = 0;
    int closeDistance = 0;  // world units
  };

  // The level's spawn point totals the amounts are drawn from.
  struct PointTotals {
    int agents = 0;
    int coins = 0;
    int diamonds = 0;
  };

  Ref<ui::Text> infoText;
  Ref<GameManager> gameManager;
  inline static GameMode gameMode = GameMode::Hide;
  inline static DifficultyLevel difficultyLevel = DifficultyLevel::Easy;
  std::string stringBuilder;  // the goals text is appended here and never cleared

  // Performs the whole set-up and returns the goals text.
  std::string GetModeDetails(GameMode mode, DifficultyLevel difficulty);
  // Fills the game manager's slots for every amount above 0.
  void CreateObjectives(int coins, int diamonds, int time, int agents);

  // The amounts for a level with these totals; a difficulty outside Easy..Hard is logged
  // ("Wrong Input") and plays as Easy.
  static Amounts AmountsFor(const PointTotals& totals, DifficultyLevel difficulty);

  void Awake() override;

 private:
  static std::string GetPlayerName();
  static Amounts GetCurrencyAmount(DifficultyLevel difficulty);
};

}  // namespace tov
