/*
 * Converts enum values to names and back through one table per enum. NameOf uses the value as an
 * index into its table, and the parsers search the same table, so each table's order must match
 * the enum's numbering.
 */
#include "match/enums.h"

#include <array>

namespace tov {

namespace {

// The range check comes before the lookup, so bad values never index the table: for kMaps, 1 gives
// "Home", while 7 gives "7" and -1 gives "-1".
template <std::size_t N>
std::string Spell(const std::array<std::string_view, N>& names, int value) {
  if (value >= 0 && value < static_cast<int>(N)) return std::string(names[value]);
  return std::to_string(value);
}

// Returns the position of the first equal name as the enum value, so "Seek" in kGameMode gives 1.
// Numbers written by Spell for unknown values are not read back.
template <class E, std::size_t N>
std::optional<E> Parse(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

constexpr std::array<std::string_view, 4> kGameState{"Home", "MapSelection", "ModeSelection",
                                                     "Gameplay"};
// Sized by kMapsCount: raising that count without adding a name here compiles, but leaves an empty
// name at the end.
constexpr std::array<std::string_view, kMapsCount> kMaps{"Mall", "Home", "PlayGround"};
constexpr std::array<std::string_view, 4> kGameMode{"Hide", "Seek", "CoinCollection",
                                                    "DiamondCollection"};
constexpr std::array<std::string_view, 3> kDifficulty{"Easy", "Medium", "Hard"};
constexpr std::array<std::string_view, 2> kCurrency{"Coin", "Diamond"};
constexpr std::array<std::string_view, 3> kSpawnOptions{"Agent", "Coin", "Diamond"};
constexpr std::array<std::string_view, 5> kEnemyState{"Idle", "Marching", "Chasing", "Dead",
                                                      "Dance"};
constexpr std::array<std::string_view, 3> kRewards{"IncreaseSpeed", "DecreaseEnemySpeed",
                                                   "StopEnemies"};

}  // namespace

// Each overload picks its own table, so equal names can come from different enums: GameState 0 and
// Maps 1 both give "Home".
std::string NameOf(GameState value) { return Spell(kGameState, ToInt(value)); }
std::string NameOf(Maps value) { return Spell(kMaps, ToInt(value)); }
std::string NameOf(GameMode value) { return Spell(kGameMode, ToInt(value)); }
std::string NameOf(DifficultyLevel value) { return Spell(kDifficulty, ToInt(value)); }
std::string NameOf(CurrencyType value) { return Spell(kCurrency, ToInt(value)); }
std::string NameOf(SpawnOptions value) { return Spell(kSpawnOptions, ToInt(value)); }
std::string NameOf(EnemyState value) { return Spell(kEnemyState, ToInt(value)); }
std::string NameOf(Rewards value) { return Spell(kRewards, ToInt(value)); }

std::optional<Maps> ParseMaps(std::string_view name) { return Parse<Maps>(kMaps, name); }
std::optional<GameMode> ParseGameMode(std::string_view name) {
  return Parse<GameMode>(kGameMode, name);
}
std::optional<DifficultyLevel> ParseDifficultyLevel(std::string_view name) {
  return Parse<DifficultyLevel>(kDifficulty, name);
}

}  // namespace tov
