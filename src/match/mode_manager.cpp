/*
 * Derives one match's goals from the spawn points of the level. Awake runs the whole chain through
 * GetModeDetails: the totals are divided according to the difficulty, and the results go to the
 * enemies' vision, the game manager's slots and the spawner before the goals text is returned.
 * SpawnPoints::instance and gameManager have to be set by then, or the totals are zero or the
 * objectives have nowhere to go. Mode and difficulty are static, so a choice made before the scene
 * loads is still there.
 */
#include "match/mode_manager.h"

#include "economy/pref_keys.h"
#include "enemies/enemy_field_of_view.h"
#include "match/game_manager.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/text.h"
#include "spawning/spawn_manager.h"
#include "spawning/spawn_points.h"

namespace tov {

namespace {

ModeManager::PointTotals ReadPointTotals() {
  if (SpawnPoints::instance)
    return {SpawnPoints::instance->TotalAgentPoints(), SpawnPoints::instance->TotalCoinPoints(),
            SpawnPoints::instance->TotalDiamondPoints()};
  // A level without spawn points still plays: nothing to collect, nobody to hide from.
  Debug::Log("The level has no spawn points");
  // Zero totals make the collectable, enemy and time amounts 0, and CreateObjectives then fills no
  // slot.
  return {};
}

void StartSpawner(int coins, int diamonds, int enemies) {
  if (SpawnManager::instance) {
    SpawnManager::instance->UpdateCounterValues(coins, diamonds, enemies, true);
    return;
  }
  Debug::Log("The scene has no spawner");
}

}  // namespace

void ModeManager::Awake() {
  // Called before the label is tested, because the call also sets up the match, which must happen
  // without a label too.
  const std::string text = GetModeDetails(gameMode, difficultyLevel);
  if (infoText) infoText->text = text;
}

std::string ModeManager::GetPlayerName() {
  return Prefs::GetString(PrefKeys::kPlayerName, PrefKeys::kPlayerNameDefault);
}

ModeManager::Amounts ModeManager::GetCurrencyAmount(DifficultyLevel difficulty) {
  return AmountsFor(ReadPointTotals(), difficulty);
}

ModeManager::Amounts ModeManager::AmountsFor(const PointTotals& totals,
                                             DifficultyLevel difficulty) {
  // Checked before any arithmetic: an arbitrary stored value must not overflow.
  int a = 3;
  switch (difficulty) {
    case DifficultyLevel::Easy:
    case DifficultyLevel::Medium:
    // A difficulty value of 0 divides by 3, 1 by 2 and 2 by 1, so a higher value asks for a larger
    // share of the points. The divisor cannot reach 0 for these.
    case DifficultyLevel::Hard: a = 3 - ToInt(difficulty); break;
    default: Debug::Log("Wrong Input"); break;
  }
  Amounts amounts;
  // Integer division rounds down: 20 coin points divided by 3 give a goal of 6, and a total below
  // the divisor gives 0.
  amounts.coins = totals.coins / a;
  amounts.diamonds = totals.diamonds / a;
  amounts.enemies = totals.agents / a;
  // Whole minutes only: 30 coins make 150 seconds and so 2 minutes, while fewer than 12 coins make
  // 0 and the match gets no time limit.
  amounts.time = (amounts.coins * 5) / 60;  // five seconds of hiding per coin
  // This is a bitwise exclusive or, not a power: 3 gives 4, 2 gives 5 and 1 gives 6, so the
  // distance grows as the divisor shrinks.
  amounts.closeDistance = a ^ 7;
  return amounts;
}

std::string ModeManager::GetModeDetails(GameMode mode, DifficultyLevel difficulty) {
  stringBuilder += "Hi " + GetPlayerName() + " !\n\n\n";
  const Amounts amounts = GetCurrencyAmount(difficulty);
  EnemyFieldOfView::maxDistance = static_cast<float>(amounts.closeDistance);
  CreateObjectives(amounts.coins, amounts.diamonds, amounts.time, 0);
  StartSpawner(amounts.coins, amounts.diamonds, amounts.enemies);
  switch (mode) {
    case GameMode::Hide:
    case GameMode::Seek:
    case GameMode::CoinCollection:
    case GameMode::DiamondCollection:
      stringBuilder += "   Goal # 1 : Collect Coins " + std::to_string(amounts.coins) + "\n";
      stringBuilder += "   Goal # 2 : Collect Diamonds " + std::to_string(amounts.diamonds) + "\n";
      stringBuilder += "   Goal # 3 : Stay Hidden from enemies for " +
                       std::to_string(amounts.time) + " Minutes\n";
      break;
  }
  return stringBuilder;
}

void ModeManager::CreateObjectives(int coins, int diamonds, int time, int agents) {
  if (!gameManager) {
    Debug::Log("The match set-up has no game manager to give its objectives to");
    return;
  }
  // A zero amount leaves its slot empty instead of storing a record of 0, which would count as
  // reached. For time, that would turn the first check with goals still open into a loss.
  if (coins > 0) gameManager->coinObjective = Objective{0, coins};
  if (diamonds > 0) gameManager->diamondsObjective = Objective{0, diamonds};
  if (time > 0) gameManager->timeObjective = Objective{0, time};
  if (agents > 0) gameManager->agentObjective = Objective{0, agents};
}

}  // namespace tov
