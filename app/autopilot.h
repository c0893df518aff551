#pragma once
// The autopilot: plays whole matches as a player would, through the real scenes. It holds
// only what a player holds (the movement stick, the jump and shape buttons, the panels'
// buttons) and reads only what the screen shows (where the visible pickups and enemies are,
// the panels, the capture meter). It finds its way with the navmesh's path query.
//
// Call Tick() once before every frame; it returns false once the run is over.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "match/enums.h"

namespace tov::app {

enum class MatchEnd { Win, Capture, TimeOut };

struct MatchRecord {
  Maps map = Maps::Mall;
  GameMode mode = GameMode::Hide;
  DifficultyLevel difficulty = DifficultyLevel::Easy;
  MatchEnd end = MatchEnd::Win;
  float seconds = 0.0f;      // game time from "Let's Go" to the end panel
  float closestCall = 0.0f;  // highest capture-timer value reached, seconds
};

// One row of the balance report.
struct BalanceRow {
  int matches = 0, wins = 0, captures = 0, timeOuts = 0;
  float medianWinSeconds = 0.0f;  // 0 without a win
  float medianClosestCall = 0.0f;
};

struct AutopilotSettings {
  int matches = 1;
  // When the run starts on the home menu, the maps it picks there, in turn per home trip.
  std::vector<Maps> maps{Maps::Mall, Maps::Home};
  GameMode mode = GameMode::Hide;
  DifficultyLevel difficulty = DifficultyLevel::Easy;
  int progressEvery = 0;  // every this many matches a line on memory and handler lists
  int homeTripEvery = 5;  // every this many matches the end panel's home button, not restart
  // A match that has not ended after this many frames is given up (a fault, not a result).
  long maxFramesPerMatch = 60L * 60 * 8;
};

class Autopilot {
 public:
  explicit Autopilot(AutopilotSettings settings);

  bool Tick();

  const std::vector<MatchRecord>& Records() const { return records_; }
  // Faults seen on the way (a button that never answered, a match that never ended).
  const std::vector<std::string>& Problems() const { return problems_; }
  // Called with a file name ("match1-playing.png" ...) at a few moments of the first
  // matches worth a look: early in play, dodging a cone, a disguise, the end panel.
  void OnMoment(std::function<void(const std::string& file)> shoot) { shoot_ = std::move(shoot); }

  using Key = std::tuple<Maps, GameMode, DifficultyLevel>;
  static std::map<Key, BalanceRow> Balance(const std::vector<MatchRecord>& records);
  static std::string BalanceTable(const std::vector<MatchRecord>& records);
  static nlohmann::json BalanceJson(const std::vector<MatchRecord>& records);

 private:
  friend struct AutopilotAccess;  // tests look through its eyes

  enum class Phase { Menu, Instructions, Playing, Ended, Done };

  void MenuTick();
  void InstructionsTick();
  void PlayingTick();
  void EndedTick();
  void Problem(const std::string& what);
  void ReportProgress() const;
  bool ClickPath(const std::string& path);
  void LookAtCones();
  bool InSight(glm::vec2 p, float ahead) const;
  int Exposure(glm::vec2 from, glm::vec2 direction) const;
  float PathCost(const std::vector<glm::vec3>& corners) const;
  bool ChooseGoal(glm::vec3 at, const std::vector<glm::vec3>& pickups);
  glm::vec2 Steer(glm::vec3 from);
  void Disguise(bool on);
  void LogTimeOut(std::size_t pickupsLeft) const;
  void Moment(const char* what);

  AutopilotSettings settings_;
  Phase phase_ = Phase::Menu;
  long phaseFrames_ = 0;
  long endPicturedAt_ = -1;  // the end panel's frame free of adverts, -1 until there is one
  int menuStep_ = 0;
  std::chrono::steady_clock::time_point loadStart_;
  int homeTrips_ = 0;
  bool wantHome_ = false;
  std::vector<MatchRecord> records_;
  std::vector<std::string> problems_;
  std::function<void(const std::string&)> shoot_;
  std::vector<std::string> shot_;  // moments already taken in this match

  // An enemy's cone as the screen draws it this frame, and how fast it is moving.
  struct SeenCone {
    int id = 0;
    glm::vec2 apex{0.0f};            // the enemy's visible position
    glm::vec2 velocity{0.0f};        // from where it was drawn in the frames before
    std::vector<glm::vec2> outline;  // the drawn fan on the ground: apex, then its rim
    float reach = 0.0f;              // the farthest rim point from the apex
    bool red = false;                // it shows the player in range
  };

  // The match being played.
  MatchRecord current_;
  float startTime_ = 0.0f;
  std::vector<SeenCone> cones_;
  std::vector<glm::vec3> path_;
  std::size_t corner_ = 0;
  glm::vec3 goal_{0.0f};
  float goalCost_ = 0.0f;
  bool haveGoal_ = false;
  long replanAt_ = 0;
  glm::vec3 lastPosition_{0.0f};
  long stuckCheckAt_ = 0;
  int stuckOnGoal_ = 0;
  std::vector<std::pair<glm::vec3, long>> shunned_;  // goals given up on, until a frame
  bool disguised_ = false;
  bool dodging_ = false;  // the path walks into a cone: turning or waiting instead
  // What a time-out is put down to, in the log.
  int stucks_ = 0;
  long waitFrames_ = 0, disguiseFrames_ = 0;
};

// The driver-free entry of `tovrane --autopilot`: plays the run, one world step per frame
// through `step`, then prints the balance report and writes it to the data folder.
int RunAutopilotHeadless(const AutopilotSettings& settings);
// Prints the report and writes "balance.json" to the data folder; 1 when faults were seen.
int FinishAutopilot(const Autopilot& pilot);

}  // namespace tov::app
