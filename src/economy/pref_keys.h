#pragma once
// Every key the game keeps in the preferences store, with its default, and the encodings
// they share. Each key belongs to the part of the game that writes it; readers use the same
// key and default.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tov::PrefKeys {

// Key names and their first-run values.
inline constexpr std::string_view kCoins = "Tovrane_Coins";  // int, wallet
inline constexpr int kCoinsDefault = 200;
inline constexpr std::string_view kDiamonds = "Tovrane_Diamonds";  // int, wallet
inline constexpr int kDiamondsDefault = 20;
inline constexpr std::string_view kPlayerName = "PlayerName";  // string
inline constexpr std::string_view kPlayerNameDefault = "Player Name";
inline constexpr std::string_view kIsMusicOn = "isMusicOn";  // bool
inline constexpr bool kIsMusicOnDefault = true;
inline constexpr std::string_view kSelectedSkin = "SelectedSkin";  // int, outfit index
inline constexpr int kSelectedSkinDefault = 0;
inline constexpr std::string_view kOutfitLockedPrefix = "Outfit_IsLocked_";  // bool per outfit
inline constexpr bool kOutfitLockedDefault = true;
inline constexpr std::string_view kLastSpined = "LastSpined";    // date, default now
inline constexpr std::string_view kIsFirstSpin = "IsFirstSpin";  // bool
inline constexpr bool kIsFirstSpinDefault = true;
inline constexpr std::string_view kLastChestOpen = "LastChestOpen";  // ticks, no default
inline constexpr std::string_view kIsFirst = "isFirst";              // int, no default
inline constexpr std::string_view kMyRewardKey = "MY_REWARD_KEY";    // int running total
inline constexpr int kMyRewardKeyDefault = 0;
inline constexpr std::string_view kLastInvitedTime = "LastInvitedTime";      // date
inline constexpr std::string_view kIsFirstTime = "IsFirstTime";              // bool
inline constexpr std::string_view kLastInvitedTimeFB = "LastInvitedTimeFB";  // date
inline constexpr std::string_view kIsFirstTimeFB = "IsFirstTimeFB";          // bool
inline constexpr bool kIsFirstTimeDefault = true;
inline constexpr std::string_view kIsRated1 = "israted1";    // int used as bool
inline constexpr std::string_view kGamesPlayed = "gpcount";  // int
inline constexpr std::string_view kIsRated = "isRated";      // bool
inline constexpr bool kIsRatedDefault = false;

// "Outfit_IsLocked_" followed by the index in decimal (a leading '-' when negative).
std::string OutfitLockKey(int index);

// Booleans are stored as 1 and 0; any non-zero integer reads as true.
bool GetBool(std::string_view key, bool defaultValue);
void SetBool(std::string_view key, bool value);

// Dates are local date and time to the second in ISO 8601, "YYYY-MM-DDTHH:MM:SS", the same
// whatever the device's locale. Reading also takes a blank in place of the 'T', the form
// earlier builds wrote.
using TimePoint = std::chrono::system_clock::time_point;
std::string FormatDate(TimePoint t);
std::optional<TimePoint> ParseDate(std::string_view text);
// What an unreadable saved date counts as: long past, so a cooldown kept under it is over
// rather than locked for good.
inline constexpr TimePoint kLongPast{};
// Reads a date key; an absent key reads as now. An unreadable one is logged and reads as
// kLongPast.
TimePoint GetDate(std::string_view key);
void SetDate(std::string_view key, TimePoint t);

// 100-nanosecond intervals since midnight, 1 January of the year 1, of the local time `t`.
std::uint64_t LocalTicks(TimePoint t);

// Adds `amount` to "MY_REWARD_KEY" and saves the store at once.
void AddToRewardTotal(int amount);

}  // namespace tov::PrefKeys
