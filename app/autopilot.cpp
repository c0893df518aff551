#include "autopilot.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "content/gameplay/gameplay_scene.h"
#include "driver_wiring.h"
#include "enemies/enemy_field_of_view.h"
#include "enemies/enemy_manager.h"
#include "match/game_manager.h"
#include "match/mode_manager.h"
#include "platform/automation/driver.h"
#include "platform/core/engine.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/physics/collider.h"
#include "platform/ui/driver_hooks.h"
#include "platform/ui/joystick.h"
#include "player/capture_meter.h"
#include "player/player_movement.h"
#include "spawning/coin.h"
#include "spawning/diamond.h"

namespace tov::app {

namespace {

constexpr long kRetryFrames = 15;     // a click refused while a panel animates is tried again
constexpr long kGiveUpFrames = 900;   // a button that never answers in 15 s is a fault
constexpr long kEndPanelFrames = 45;  // the end panel is looked at before a button is pressed
constexpr long kReplanFrames = 20;
constexpr int kMenuSteps = 4;  // Play, the map's card, the difficulty, the mode
constexpr auto kLoadGiveUp = std::chrono::seconds(30);
constexpr long kStuckFrames = 90;
constexpr float kCornerReached = 0.4f;  // metres, on the ground plane
// An enemy's cone as the screen shows it: the close ring plus a wedge ahead of it.
constexpr float kConeLength = 9.0f;
constexpr float kConeHalfAngleCos = 0.7f;  // about 45 degrees
constexpr float kKeepOut = 2.5f;           // metres kept beyond the close ring

std::string Name(Maps v) { return NameOf(v); }
std::string Name(GameMode v) { return NameOf(v); }
std::string Name(DifficultyLevel v) { return NameOf(v); }

glm::vec2 Flat(glm::vec3 v) { return {v.x, v.z}; }

GameObject* Shown(const std::string& nameOrPath) {
  GameObject* go = nameOrPath.find('/') == std::string::npos ? FindAnyObject(nameOrPath)
                                                             : FindByPath(nameOrPath);
  return go && go->activeInHierarchy() ? go : nullptr;
}

// A pickup still on screen: its object shown and its trigger live.
template <class Pickup>
void VisiblePickups(std::vector<glm::vec3>* out) {
  for (Pickup* p : FindObjectsOfType<Pickup>()) {
    auto* trigger = p->gameObject()->template GetComponent<Collider>();
    if (trigger && trigger->enabled()) out->push_back(p->transform()->position());
  }
}

float Median(std::vector<float> v) {
  if (v.empty()) return 0.0f;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5f * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

Autopilot::Autopilot(AutopilotSettings settings) : settings_(std::move(settings)) {
  if (settings_.maps.empty()) settings_.maps = {GameManager::selectedMap};
  if (settings_.homeTripEvery < 1) settings_.homeTripEvery = 1;
}

void Autopilot::Problem(const std::string& what) {
  problems_.push_back(what);
  Debug::Log("Autopilot: " + what);
  ui::SetJoystick(ui::Joystick::kPrimaryName, 0, 0, false);
  phase_ = Phase::Done;
}

bool Autopilot::ClickPath(const std::string& path) {
  GameObject* go = Shown(path);
  return go && ui::Click(*go);
}

bool Autopilot::Tick() {
  ++phaseFrames_;
  const Phase before = phase_;
  // An advert over the game is closed as a player closes it, once its button works.
  if (phase_ != Phase::Done && phaseFrames_ % kRetryFrames == 0) ClickPath("AdClose");
  switch (phase_) {
    case Phase::Menu: MenuTick(); break;
    case Phase::Instructions: InstructionsTick(); break;
    case Phase::Playing: PlayingTick(); break;
    case Phase::Ended: EndedTick(); break;
    case Phase::Done: return false;
  }
  if (phase_ != before) phaseFrames_ = 0;
  return phase_ != Phase::Done;
}

// Through whatever home menu is registered: Play, the map's card, the difficulty, the mode.
void Autopilot::MenuTick() {
  const std::string scene = SceneManager::ActiveSceneName();
  if (scene == content::kGameplayScene && Shown("Canvas/instructionsPanel")) {
    phase_ = Phase::Instructions;
    return;
  }
  if (menuStep_ >= kMenuSteps) {
    // The level loads on a thread of its own: give it real time, not frames.
    if (std::chrono::steady_clock::now() - loadStart_ > kLoadGiveUp)
      return Problem("the match chosen in the home menu did not load");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return;
  }
  if (phaseFrames_ > kGiveUpFrames)
    return Problem("the home menu did not answer (step " + std::to_string(menuStep_) + ")");
  if (scene != content::kHomeScene || phaseFrames_ % kRetryFrames != 0) return;
  const Maps map = settings_.maps[homeTrips_ % settings_.maps.size()];
  bool done = false;
  switch (menuStep_) {
    case 0: done = ClickPath("PlayButton"); break;
    case 1:
      done =
          ClickPath("Canvas/mapSelectionPanel/Content/Cards/" + Name(map) + "/ModeSelection(true)");
      break;
    case 2:
      if (GameObject* drop = Shown("dropDown"))
        done = ui::SelectDropdown(*drop, ToInt(settings_.difficulty)) ||
               ModeManager::difficultyLevel == settings_.difficulty;
      break;
    case 3:
      done = ClickPath("Canvas/modeSelectionPanel/Content/Modes/" + Name(settings_.mode));
      break;
    default: break;  // loading
  }
  if (done && ++menuStep_ == kMenuSteps) loadStart_ = std::chrono::steady_clock::now();
}

void Autopilot::InstructionsTick() {
  if (phaseFrames_ > kGiveUpFrames) return Problem("the instructions panel never let us start");
  if (Shown("Canvas/gameEndPanel") || phaseFrames_ % kRetryFrames != 0) return;
  if (!ClickPath("Canvas/instructionsPanel/Content/LetsStartTheGame")) return;
  current_ = MatchRecord{};
  current_.map = GameManager::selectedMap;
  current_.mode = ModeManager::gameMode;
  current_.difficulty = ModeManager::difficultyLevel;
  startTime_ = static_cast<float>(Time::time);
  haveGoal_ = false;
  path_.clear();
  disguised_ = false;
  replanAt_ = stuckCheckAt_ = 0;
  phase_ = Phase::Playing;
}

// The stick's direction toward the next corner of the planned path, bent away from cones.
glm::vec2 Autopilot::Steer(glm::vec3 from) {
  glm::vec2 want{0.0f};
  while (corner_ < path_.size() && glm::length(Flat(path_[corner_] - from)) < kCornerReached)
    ++corner_;
  if (corner_ < path_.size()) want = glm::normalize(Flat(path_[corner_] - from));
  for (EnemyFieldOfView* vision : FindObjectsOfType<EnemyFieldOfView>()) {
    const glm::vec2 away = Flat(from - vision->transform()->position());
    const float d = glm::length(away);
    if (d < 1e-3f || d > kConeLength) continue;
    const bool inWedge = glm::dot(glm::normalize(Flat(vision->transform()->forward())), -away / d) <
                         -kConeHalfAngleCos;
    const float ring = EnemyFieldOfView::maxDistance + kKeepOut;
    if (d < ring || inWedge) want += (away / d) * (d < ring ? 2.0f : 1.0f);
  }
  const float len = glm::length(want);
  return len > 1e-3f ? want / len : glm::vec2{0.0f};
}

void Autopilot::Disguise(bool on) {
  if (disguised_ == on) return;
  if (ClickPath("shiftButton")) disguised_ = on;
}

void Autopilot::PlayingTick() {
  if (Shown("Canvas/gameEndPanel")) {
    ui::SetJoystick(ui::Joystick::kPrimaryName, 0, 0, false);
    current_.seconds = static_cast<float>(Time::time) - startTime_;
    if (Shown("Canvas/gameEndPanel/Content/vicotryImage"))
      current_.end = MatchEnd::Win;
    else
      current_.end = CaptureMeter::Share() >= 1.0f ? MatchEnd::Capture : MatchEnd::TimeOut;
    records_.push_back(current_);
    if (settings_.progressEvery > 0 && records_.size() % settings_.progressEvery == 0)
      ReportProgress();
    phase_ = Phase::Ended;
    return;
  }
  if (phaseFrames_ > settings_.maxFramesPerMatch) return Problem("a match did not end");
  current_.closestCall =
      std::max(current_.closestCall, CaptureMeter::Share() * PlayerMovement::kCaptureSeconds);
  GameObject* player = Shown("Player");
  if (!player) return;
  const glm::vec3 at = player->transform()->position();

  // A seeker close by: stand still as a prop while it passes, if a prop is near.
  float nearest = 1e9f;
  for (EnemyFieldOfView* vision : FindObjectsOfType<EnemyFieldOfView>())
    nearest = std::min(nearest, glm::length(Flat(vision->transform()->position() - at)));
  const float close = EnemyFieldOfView::maxDistance + kKeepOut;
  if (nearest < close && CaptureMeter::Share() < 0.6f && (disguised_ || Shown("shiftButton"))) {
    ui::SetJoystick(ui::Joystick::kPrimaryName, 0, 0, false);
    Disguise(true);
    return;
  }
  if (disguised_) Disguise(false);

  std::vector<glm::vec3> pickups;
  VisiblePickups<Coin>(&pickups);
  VisiblePickups<Diamond>(&pickups);
  if (pickups.empty()) {
    ui::SetJoystick(ui::Joystick::kPrimaryName, 0, 0, false);
    return;
  }
  auto closer = [&](glm::vec3 a, glm::vec3 b) {
    return glm::length(Flat(a - at)) < glm::length(Flat(b - at));
  };
  const glm::vec3 goal = *std::min_element(pickups.begin(), pickups.end(), closer);
  if (!haveGoal_ || glm::length(goal - goal_) > 0.1f || phaseFrames_ >= replanAt_) {
    goal_ = goal;
    haveGoal_ = true;
    replanAt_ = phaseFrames_ + kReplanFrames;
    NavPath path;
    path_.clear();
    corner_ = 0;
    if (NavMesh::CalculatePath(at, glm::vec3(goal.x, at.y, goal.z), &path)) path_ = path.corners;
    path_.push_back(glm::vec3(goal.x, at.y, goal.z));  // the pickup itself, past the mesh edge
  }
  if (phaseFrames_ >= stuckCheckAt_) {
    if (stuckCheckAt_ > 0 && glm::length(Flat(at - lastPosition_)) < 0.5f) {
      ClickPath("JumpButtonClick");
      replanAt_ = phaseFrames_;
    }
    lastPosition_ = at;
    stuckCheckAt_ = phaseFrames_ + kStuckFrames;
  }
  const glm::vec2 stick = Steer(at);
  ui::SetJoystick(ui::Joystick::kPrimaryName, stick.x, stick.y, glm::length(stick) > 0.0f);
}

// For soaks: what a long run could leak, read as the match ends (its enemies still there).
void Autopilot::ReportProgress() const {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  const double mb = static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
                    (1024.0 * 1024.0);
  std::printf(
      "autopilot: after %zu matches: resident %.1f MB; enemy visions %zu; live handlers: "
      "ChangeState %d, ChangeSpeed %d\n",
      records_.size(), mb, FindObjectsOfType<EnemyFieldOfView>(true).size(),
      EnemyManager::ChangeState.SubscriberCount(), EnemyManager::ChangeSpeed.SubscriberCount());
  std::fflush(stdout);
}

void Autopilot::EndedTick() {
  if (phaseFrames_ < kEndPanelFrames) return;
  if (static_cast<int>(records_.size()) >= settings_.matches) {
    phase_ = Phase::Done;
    return;
  }
  if (phaseFrames_ > kGiveUpFrames) return Problem("the end panel's buttons did not answer");
  if (phaseFrames_ % kRetryFrames != 0) return;
  const bool home = records_.size() % static_cast<std::size_t>(settings_.homeTripEvery) == 0;
  if (!ClickPath(home ? "Canvas/gameEndPanel/Content/GoToHome"
                      : "Canvas/gameEndPanel/Content/RestartGame"))
    return;
  if (home) {
    ++homeTrips_;
    menuStep_ = 0;
    phase_ = Phase::Menu;
  } else {
    phase_ = Phase::Instructions;
  }
}

std::map<Autopilot::Key, BalanceRow> Autopilot::Balance(const std::vector<MatchRecord>& records) {
  std::map<Key, std::vector<const MatchRecord*>> groups;
  for (const MatchRecord& r : records) groups[{r.map, r.mode, r.difficulty}].push_back(&r);
  std::map<Key, BalanceRow> rows;
  for (const auto& [key, group] : groups) {
    BalanceRow& row = rows[key];
    std::vector<float> winTimes, calls;
    for (const MatchRecord* r : group) {
      ++row.matches;
      if (r->end == MatchEnd::Win) {
        ++row.wins;
        winTimes.push_back(r->seconds);
      }
      row.captures += r->end == MatchEnd::Capture;
      row.timeOuts += r->end == MatchEnd::TimeOut;
      calls.push_back(r->closestCall);
    }
    row.medianWinSeconds = Median(winTimes);
    row.medianClosestCall = Median(calls);
  }
  return rows;
}

std::string Autopilot::BalanceTable(const std::vector<MatchRecord>& records) {
  std::ostringstream out;
  char line[160];
  std::snprintf(line, sizeof line, "%-6s %-18s %-7s %7s %5s %8s %9s %10s %12s\n", "map", "mode",
                "level", "matches", "wins", "captures", "time-outs", "median win", "closest call");
  out << line;
  for (const auto& [key, row] : Balance(records)) {
    const auto& [map, mode, level] = key;
    std::snprintf(line, sizeof line, "%-6s %-18s %-7s %7d %5d %8d %9d %9.1fs %11.2fs\n",
                  Name(map).c_str(), Name(mode).c_str(), Name(level).c_str(), row.matches, row.wins,
                  row.captures, row.timeOuts, row.medianWinSeconds, row.medianClosestCall);
    out << line;
  }
  return out.str();
}

nlohmann::json Autopilot::BalanceJson(const std::vector<MatchRecord>& records) {
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& [key, row] : Balance(records)) {
    const auto& [map, mode, level] = key;
    rows.push_back({{"map", Name(map)},
                    {"mode", Name(mode)},
                    {"difficulty", Name(level)},
                    {"matches", row.matches},
                    {"wins", row.wins},
                    {"captures", row.captures},
                    {"timeOuts", row.timeOuts},
                    {"medianWinSeconds", row.medianWinSeconds},
                    {"medianClosestCall", row.medianClosestCall}});
  }
  return {{"matches", records.size()}, {"rows", rows}};
}

int FinishAutopilot(const Autopilot& pilot) {
  std::fputs(Autopilot::BalanceTable(pilot.Records()).c_str(), stdout);
  const std::string file = Paths::InDataDir("balance.json");
  nlohmann::json report = Autopilot::BalanceJson(pilot.Records());
  report["problems"] = pilot.Problems();
  std::ofstream(file) << report.dump(2) << '\n';
  std::printf("Balance report written to %s\n", file.c_str());
  for (const std::string& p : pilot.Problems()) std::fprintf(stderr, "autopilot: %s\n", p.c_str());
  return pilot.Problems().empty() ? 0 : 1;
}

int RunAutopilotHeadless(const AutopilotSettings& settings) {
  World& world = World::Get();
  Autopilot pilot(settings);
  while (pilot.Tick()) world.Step(Driver::kFrameStep);
  return FinishAutopilot(pilot);
}

}  // namespace tov::app
