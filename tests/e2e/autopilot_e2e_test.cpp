// The autopilot playing whole matches through the real scenes, and its balance report.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

#include "autopilot.h"
#include "enemies/enemy_field_of_view.h"
#include "gameplay_drive.h"
#include "platform/physics/physics.h"

namespace tov {
namespace app {

struct AutopilotAccess {
  static void Look(Autopilot& pilot) { pilot.LookAtCones(); }
  static std::size_t ConesSeen(const Autopilot& pilot) { return pilot.cones_.size(); }
  // Whether `p` is in sight of the one cone `id`, now or `ahead` seconds on.
  static bool InSightOf(Autopilot& pilot, int id, glm::vec3 p, float ahead) {
    const auto all = pilot.cones_;
    std::erase_if(pilot.cones_, [&](const auto& c) { return c.id != id; });
    const bool seen = pilot.InSight({p.x, p.z}, ahead);
    pilot.cones_ = all;
    return seen;
  }
};

}  // namespace app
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

// The autopilot sees each cone where it is drawn on the ground: a point just ahead of an
// enemy is in sight, one behind it is not, and one beyond the cone's tip is in sight a
// moment later when the enemy walks toward it.
TEST_F(GameplayDrive, TheAutopilotSeesTheConesWhereTheyAreDrawnAndWhereTheyGo) {
  GameManager::selectedMap = Maps::Mall;
  ModeManager::gameMode = GameMode::Hide;
  ModeManager::difficultyLevel = DifficultyLevel::Hard;
  SceneManager::LoadScene("Gameplay");
  Step(21);
  ASSERT_TRUE(Click({{"name", "LetsStartTheGame"}}));
  Autopilot pilot(AutopilotSettings{});
  std::map<int, glm::vec3> before;
  int ahead = 0, behind = 0, walkingInto = 0;
  for (int frame = 0; frame < 600; ++frame) {
    World::Get().Step(Driver::kFrameStep);
    app::AutopilotAccess::Look(pilot);
    if (frame % 20 != 19) continue;
    const auto visions = FindObjectsOfType<EnemyFieldOfView>();
    ASSERT_EQ(app::AutopilotAccess::ConesSeen(pilot), visions.size());
    for (EnemyFieldOfView* vision : visions) {
      const glm::vec3 at = vision->transform()->position();
      const glm::vec3 forward = vision->transform()->forward();
      const glm::vec3 moved = at - std::exchange(before[vision->instanceId], at);
      // Only where nothing cuts the cone short along its middle.
      if (Physics::Raycast(at, forward, vision->viewRadius + 3.0f, vision->obstacleMask)) continue;
      const int id = vision->instanceId;
      EXPECT_TRUE(app::AutopilotAccess::InSightOf(pilot, id, at + forward * 3.0f, 0.0f));
      ++ahead;
      if (!vision->IsPlayerInRange()) {
        EXPECT_FALSE(app::AutopilotAccess::InSightOf(pilot, id, at - forward * 3.0f, 0.0f));
        ++behind;
      }
      // Walking straight along its facing (20 frames ago to now): its tip will move on.
      const float speed = glm::length(moved) / (20.0f * static_cast<float>(Driver::kFrameStep));
      if (speed > 2.0f && glm::dot(glm::normalize(moved), forward) > 0.95f) {
        const glm::vec3 past = at + forward * (vision->viewRadius + 1.5f);
        EXPECT_FALSE(app::AutopilotAccess::InSightOf(pilot, id, past, 0.0f));
        EXPECT_TRUE(app::AutopilotAccess::InSightOf(pilot, id, past, 1.0f));
        ++walkingInto;
      }
    }
  }
  EXPECT_GT(ahead, 0);
  EXPECT_GT(behind, 0);
  EXPECT_GT(walkingInto, 0);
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
