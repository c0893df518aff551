// The autopilot playing whole matches through the real scenes, and its balance report.
#include <gtest/gtest.h>

#include <algorithm>

#include "autopilot.h"
#include "gameplay_drive.h"

namespace tov {
namespace {

using app::Autopilot;
using app::AutopilotSettings;
using app::MatchEnd;
using app::MatchRecord;
using test::GameplayDrive;
using test::Json;

int CountProgressions(const std::vector<Json>& events, const std::string& status) {
  int n = 0;
  for (const Json& e : events) n += e["status"] == status;
  return n;
}

// Three Easy matches on each map with a trip home between, started from the home menu: each
// ends through the game's own rules (a win, a capture or the clock), the analytics say the
// same, and the report's counts add up.
TEST_F(GameplayDrive, TheAutopilotPlaysWholeMatchesThatEndByTheGamesRules) {
  AutopilotSettings settings;
  settings.matches = 4;
  settings.homeTripEvery = 2;
  settings.maps = {Maps::Mall, Maps::Home};
  settings.difficulty = DifficultyLevel::Easy;
  SceneManager::LoadScene("Home Scene");
  Autopilot pilot(settings);
  long frames = 0;
  while (pilot.Tick() && frames < 4 * settings.maxFramesPerMatch) {
    World::Get().Step(Driver::kFrameStep);
    ++frames;
  }
  ASSERT_TRUE(pilot.Problems().empty()) << pilot.Problems().front();
  const std::vector<MatchRecord>& records = pilot.Records();
  ASSERT_EQ(records.size(), 4u);
  int wins = 0, losses = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    // The first home trip picks the second map, as the menu was asked.
    EXPECT_EQ(records[i].map, i < 2 ? Maps::Mall : Maps::Home);
    EXPECT_EQ(records[i].difficulty, DifficultyLevel::Easy);
    EXPECT_GT(records[i].seconds, 0.0f);
    wins += records[i].end == MatchEnd::Win;
    losses += records[i].end != MatchEnd::Win;
  }
  const std::vector<Json> progressions = Progressions();
  EXPECT_EQ(CountProgressions(progressions, "Start"), 4);
  EXPECT_EQ(CountProgressions(progressions, "Complete"), wins);
  // The home button reports a failed level too: one trip home besides the losses.
  EXPECT_EQ(CountProgressions(progressions, "Fail"), losses + 1);
  EXPECT_GE(wins, 3) << "Easy should be won most of the time";

  const Json report = Autopilot::BalanceJson(records);
  EXPECT_EQ(report["matches"], 4);
  int played = 0;
  for (const Json& row : report["rows"]) {
    EXPECT_EQ(row["matches"].get<int>(),
              row["wins"].get<int>() + row["captures"].get<int>() + row["timeOuts"].get<int>());
    played += row["matches"].get<int>();
  }
  EXPECT_EQ(played, 4);
  EXPECT_EQ(report["rows"].size(), 2u);
}

// The report's rows and medians, from records made by hand.
TEST(AutopilotBalance, GroupsBySettingsAndTakesMedians) {
  auto rec = [](Maps map, DifficultyLevel level, MatchEnd end, float seconds, float call) {
    MatchRecord r;
    r.map = map;
    r.mode = GameMode::Hide;
    r.difficulty = level;
    r.end = end;
    r.seconds = seconds;
    r.closestCall = call;
    return r;
  };
  using L = DifficultyLevel;
  const std::vector<MatchRecord> records{
      rec(Maps::Mall, L::Easy, MatchEnd::Win, 40, 1.0f),
      rec(Maps::Mall, L::Easy, MatchEnd::Win, 60, 3.0f),
      rec(Maps::Mall, L::Easy, MatchEnd::TimeOut, 120, 2.0f),
      rec(Maps::Mall, L::Easy, MatchEnd::Win, 100, 4.0f),
      rec(Maps::Home, L::Hard, MatchEnd::Capture, 30, 5.0f),
  };
  const auto rows = Autopilot::Balance(records);
  ASSERT_EQ(rows.size(), 2u);
  const app::BalanceRow& mall = rows.at({Maps::Mall, GameMode::Hide, L::Easy});
  EXPECT_EQ(mall.matches, 4);
  EXPECT_EQ(mall.wins, 3);
  EXPECT_EQ(mall.timeOuts, 1);
  EXPECT_EQ(mall.captures, 0);
  EXPECT_FLOAT_EQ(mall.medianWinSeconds, 60.0f);  // of the wins only
  EXPECT_FLOAT_EQ(mall.medianClosestCall, 2.5f);  // an even count: the middle two
  const app::BalanceRow& home = rows.at({Maps::Home, GameMode::Hide, L::Hard});
  EXPECT_EQ(home.captures, 1);
  EXPECT_FLOAT_EQ(home.medianWinSeconds, 0.0f);
  const std::string table = Autopilot::BalanceTable(records);
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 3) << table;  // a header, two rows
  EXPECT_NE(table.find("Home   Hide               Hard"), std::string::npos) << table;
}

}  // namespace
}  // namespace tov
