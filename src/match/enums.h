#pragma once
// The game's enumerations, with the values that are stored and compared, and their names
// as the game spells them (analytics names, level object names, driver arguments).
//
// Values outside an enumeration's range can occur (bad saved data, a test); NameOf then
// writes the number in decimal and the parsers return nothing.
#include <optional>
#include <string>
#include <string_view>

namespace tov {

enum class GameState : int { Home = 0, MapSelection = 1, ModeSelection = 2, Gameplay = 3 };
enum class Maps : int { Mall = 0, Home = 1, PlayGround = 2 };
enum class GameMode : int { Hide = 0, Seek = 1, CoinCollection = 2, DiamondCollection = 3 };
enum class DifficultyLevel : int { Easy = 0, Medium = 1, Hard = 2 };
enum class CurrencyType : int { Coin = 0, Diamond = 1 };
enum class SpawnOptions : int { Agent = 0, Coin = 1, Diamond = 2 };
enum class EnemyState : int { Idle = 0, Marching = 1, Chasing = 2, Dead = 3, Dance = 4 };
enum class Rewards : int { IncreaseSpeed = 0, DecreaseEnemySpeed = 1, StopEnemies = 2 };

// How many values Maps has (a list indexed by map has this many slots).
inline constexpr int kMapsCount = static_cast<int>(Maps::PlayGround) + 1;

std::string NameOf(GameState value);
std::string NameOf(Maps value);
std::string NameOf(GameMode value);
std::string NameOf(DifficultyLevel value);
std::string NameOf(CurrencyType value);
std::string NameOf(SpawnOptions value);
std::string NameOf(EnemyState value);
std::string NameOf(Rewards value);

// Exact, case-sensitive names ("Mall", "CoinCollection", "Hard").
std::optional<Maps> ParseMaps(std::string_view name);
std::optional<GameMode> ParseGameMode(std::string_view name);
std::optional<DifficultyLevel> ParseDifficultyLevel(std::string_view name);

// The enumeration's integer value.
template <class E>
constexpr int ToInt(E value) {
  return static_cast<int>(value);
}

}  // namespace tov
