#include "autopilot.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "content/gameplay/gameplay_scene.h"
#include "driver_wiring.h"
#include "enemies/enemy_field_of_view.h"
#include "enemies/enemy_manager.h"
#include "match/game_manager.h"
#include "match/mode_manager.h"
#include "platform/automation/driver.h"
#include "platform/core/engine.h"
#include "platform/core/memory.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/navigation.h"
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
constexpr long kShotAfterStart = 240;
constexpr std::size_t kMatchesShot = 2;
constexpr long kShotDisguisedAfter = 30;  // the prop has grown to its size
constexpr long kStuckFrames = 60;
constexpr int kStucksBeforeShunning = 3;
constexpr long kShunFrames = 600;
constexpr float kCornerReached = 0.4f;   // metres, on the ground plane
constexpr float kPlayerSpeed = 9.0f;     // metres a second at full stick, as the player runs
constexpr float kMaxEnemySpeed = 20.0f;  // faster than this, a cone was moved, not walked
// How the cones are kept out of: a margin around each, its motion carried this far ahead,
// the moments looked at before each step, and the turns tried when a step walks into one.
constexpr float kMargin = 0.6f;  // metres
constexpr float kPredictSeconds = 1.0f;
constexpr int kLookAheadSteps = 5;
constexpr float kLookAheadStep = 0.12f;  // seconds
constexpr float kTurnStep = 0.5236f;     // 30 degrees
constexpr float kTurnProbe = 1.5f;       // metres of navmesh wanted ahead of a turn
// Planning: a metre walked in sight costs as much as this many walked out of it; a
// path is sampled this often; the current goal is kept unless another is this much cheaper.
constexpr float kSightPenalty = 4.0f;
constexpr float kSampleMetres = 0.5f;
constexpr float kKeepGoalRatio = 1.25f;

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

// Even-odd rule over a closed outline.
bool InPolygon(const std::vector<glm::vec2>& outline, glm::vec2 p) {
  bool inside = false;
  for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    const glm::vec2 a = outline[i], b = outline[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

float DistanceToOutline(const std::vector<glm::vec2>& outline, glm::vec2 p) {
  float nearest = std::numeric_limits<float>::max();
  for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    const glm::vec2 a = outline[j], ab = outline[i] - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    nearest = std::min(nearest, glm::length(p - (a + ab * t)));
  }
  return nearest;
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
  cones_.clear();
  shunned_.clear();
  disguised_ = false;
  replanAt_ = stuckCheckAt_ = 0;
  stuckOnGoal_ = stucks_ = 0;
  waitFrames_ = disguiseFrames_ = 0;
  phase_ = Phase::Playing;
}

// What the screen shows of every enemy: its position, and its cone as the fan mesh drawn on
// the ground, red or green. Its speed is read from how far the drawing moved since the
// frame before.
void Autopilot::LookAtCones() {
  std::vector<SeenCone> seen;
  const float dt = std::max(static_cast<float>(Time::deltaTime), 1e-4f);
  for (EnemyFieldOfView* vision : FindObjectsOfType<EnemyFieldOfView>()) {
    MeshRenderer* drawn = vision->meshRenderer.get();
    MeshFilter* filter = vision->viewMeshFilter.get();
    if (!drawn || !drawn->enabled() || !filter || !filter->gameObject()->activeInHierarchy() ||
        !vision->viewMesh)
      continue;
    SeenCone cone;
    cone.id = vision->instanceId;
    cone.apex = Flat(vision->transform()->position());
    cone.red = drawn->sharedMaterial && drawn->sharedMaterial == vision->redMat;
    const glm::mat4& toWorld = filter->transform()->localToWorldMatrix();
    for (const glm::vec3& v : vision->viewMesh->Vertices()) {
      const glm::vec2 p = Flat(glm::vec3(toWorld * glm::vec4(v, 1.0f)));
      cone.outline.push_back(p);
      cone.reach = std::max(cone.reach, glm::length(p - cone.apex));
    }
    for (const SeenCone& before : cones_) {
      if (before.id != cone.id) continue;
      const glm::vec2 step = (cone.apex - before.apex) / dt;
      // A jump of the drawing (a restart, a warp) is not a speed.
      if (glm::length(step) < kMaxEnemySpeed) cone.velocity = 0.8f * before.velocity + 0.2f * step;
    }
    seen.push_back(std::move(cone));
  }
  cones_ = std::move(seen);
}

// Whether `p` is, or will be in `ahead` seconds, where an enemy sees the player: inside a
// drawn cone carried along by the enemy's motion, or within the close ring of one that
// already shows red.
bool Autopilot::InSight(glm::vec2 p, float ahead) const {
  for (const SeenCone& cone : cones_) {
    const glm::vec2 shift = cone.velocity * std::min(ahead, kPredictSeconds);
    const glm::vec2 q = p - shift;
    const float fromApex = glm::length(q - cone.apex);
    if (cone.red && fromApex < EnemyFieldOfView::maxDistance + kMargin) return true;
    if (fromApex > cone.reach + kMargin || cone.outline.size() < 3) continue;
    if (fromApex < kMargin) return true;
    if (InPolygon(cone.outline, q) || DistanceToOutline(cone.outline, q) < kMargin) return true;
  }
  return false;
}

// How many of the next moments a walk from `from` along `direction` (zero: standing still)
// would spend in sight.
int Autopilot::Exposure(glm::vec2 from, glm::vec2 direction) const {
  int n = 0;
  for (int i = 1; i <= kLookAheadSteps; ++i) {
    const float t = kLookAheadStep * static_cast<float>(i);
    n += InSight(from + direction * (kPlayerSpeed * t), t);
  }
  return n;
}

// The walk's length in metres, with every metre that would be spent in sight (at the time
// the player would get there) counted as a detour.
float Autopilot::PathCost(const std::vector<glm::vec3>& corners) const {
  float walked = 0.0f, cost = 0.0f;
  for (std::size_t i = 1; i < corners.size(); ++i) {
    const glm::vec2 a = Flat(corners[i - 1]), b = Flat(corners[i]);
    const float len = glm::length(b - a);
    for (float s = 0.0f; s < len; s += kSampleMetres) {
      const float t = (walked + s) / kPlayerSpeed;
      if (t > kPredictSeconds * 2.0f) break;
      if (InSight(a + (b - a) * (s / len), t)) cost += kSightPenalty * kSampleMetres;
    }
    walked += len;
  }
  return walked + cost;
}

// The pickup to fetch next: the cheapest walk over the navmesh, not the nearest in a straight
// line (walls make those differ a lot). A goal once chosen is kept unless another becomes
// clearly cheaper, so the player does not turn back and forth between two.
bool Autopilot::ChooseGoal(glm::vec3 at, const std::vector<glm::vec3>& pickups) {
  float best = std::numeric_limits<float>::max(), current = best;
  glm::vec3 bestGoal{0.0f};
  std::vector<glm::vec3> bestPath, currentPath;
  for (const glm::vec3& p : pickups) {
    const glm::vec3 target(p.x, at.y, p.z);
    if (std::any_of(shunned_.begin(), shunned_.end(), [&](const auto& s) {
          return glm::length(s.first - p) < 0.1f && s.second > phaseFrames_;
        }))
      continue;
    NavPath path;
    std::vector<glm::vec3> corners;
    if (NavMesh::CalculatePath(at, target, &path)) corners = path.corners;
    if (corners.empty()) corners.push_back(at);
    corners.push_back(target);  // the pickup itself, past the mesh edge
    const float cost = PathCost(corners);
    if (haveGoal_ && glm::length(p - goal_) < 0.1f) {
      current = cost;
      currentPath = corners;
    }
    if (cost < best) {
      best = cost;
      bestGoal = p;
      bestPath = std::move(corners);
    }
  }
  if (bestPath.empty()) return false;
  if (current < std::numeric_limits<float>::max() && current <= best * kKeepGoalRatio + 1.0f) {
    path_ = std::move(currentPath);
    goalCost_ = current;
  } else {
    if (!haveGoal_ || glm::length(bestGoal - goal_) > 0.1f) stuckOnGoal_ = 0;
    goal_ = bestGoal;
    path_ = std::move(bestPath);
    goalCost_ = best;
  }
  haveGoal_ = true;
  corner_ = 0;
  return true;
}

// The stick's direction toward the next corner of the planned path; when that walks into a
// cone, the nearest turn that keeps out of sight, or standing still (a zero stick) when
// that is safer still.
glm::vec2 Autopilot::Steer(glm::vec3 from) {
  const glm::vec2 at = Flat(from);
  dodging_ = false;
  while (corner_ + 1 < path_.size() && glm::length(Flat(path_[corner_]) - at) < kCornerReached)
    ++corner_;
  if (corner_ >= path_.size()) return glm::vec2{0.0f};
  const glm::vec2 to = Flat(path_[corner_]) - at;
  if (glm::length(to) < 1e-3f) return glm::vec2{0.0f};
  const glm::vec2 want = glm::normalize(to);
  int fewest = Exposure(at, want);
  if (fewest == 0) return want;
  dodging_ = true;
  glm::vec2 best = want;
  const std::shared_ptr<NavMesh> mesh = Navigation::ActiveMesh();
  for (int k = 1; k <= 6 && fewest > 0; ++k) {
    for (const float sign : {1.0f, -1.0f}) {
      const float a = sign * static_cast<float>(k) * kTurnStep;
      const glm::vec2 dir{want.x * std::cos(a) - want.y * std::sin(a),
                          want.x * std::sin(a) + want.y * std::cos(a)};
      if (mesh) {
        const glm::vec3 reach = from + glm::vec3(dir.x, 0.0f, dir.y) * kTurnProbe;
        const NavRaycastHit hit = mesh->Raycast(from, reach);
        if (hit.hit && glm::length(Flat(hit.position) - at) < kTurnProbe * 0.5f) continue;
      }
      const int n = Exposure(at, dir);
      if (n < fewest) {
        fewest = n;
        best = dir;
      }
    }
  }
  // In sight already, moving beats waiting; out of sight, waiting behind cover beats a walk
  // into the cone.
  if (fewest > 0 && !InSight(at, 0.0f) && Exposure(at, glm::vec2{0.0f}) <= fewest)
    return glm::vec2{0.0f};
  return best;
}

void Autopilot::Disguise(bool on) {
  if (disguised_ == on) return;
  if (ClickPath("shiftButton")) disguised_ = on;
}

void Autopilot::Moment(const char* what) {
  // Once a match has ended its record is in; until then it is the next one.
  const std::size_t match = records_.size() + (phase_ == Phase::Ended ? 0 : 1);
  if (!shoot_ || match > kMatchesShot) return;
  const std::string file = "match" + std::to_string(match) + "-" + what + ".png";
  if (std::find(shot_.begin(), shot_.end(), file) != shot_.end()) return;
  shot_.push_back(file);
  shoot_(file);
}

void Autopilot::LogTimeOut(std::size_t pickupsLeft) const {
  char line[200];
  std::snprintf(line, sizeof line,
                "Autopilot: time-out on %s with %zu pickups left; stuck %d times, %.1f s waiting, "
                "%.1f s disguised",
                Name(current_.map).c_str(), pickupsLeft, stucks_,
                static_cast<float>(waitFrames_) * Driver::kFrameStep,
                static_cast<float>(disguiseFrames_) * Driver::kFrameStep);
  Debug::Log(line);
}

void Autopilot::PlayingTick() {
  std::vector<glm::vec3> pickups;
  VisiblePickups<Coin>(&pickups);
  VisiblePickups<Diamond>(&pickups);
  if (Shown("Canvas/gameEndPanel")) {
    ui::SetJoystick(ui::Joystick::kPrimaryName, 0, 0, false);
    current_.seconds = static_cast<float>(Time::time) - startTime_;
    if (Shown("Canvas/gameEndPanel/Content/vicotryImage"))
      current_.end = MatchEnd::Win;
    else
      current_.end = CaptureMeter::Share() >= 1.0f ? MatchEnd::Capture : MatchEnd::TimeOut;
    if (current_.end == MatchEnd::TimeOut) LogTimeOut(pickups.size());
    records_.push_back(current_);
    if (settings_.progressEvery > 0 && records_.size() % settings_.progressEvery == 0)
      ReportProgress();
    phase_ = Phase::Ended;
    return;
  }
  if (phaseFrames_ > settings_.maxFramesPerMatch) return Problem("a match did not end");
  current_.closestCall =
      std::max(current_.closestCall, CaptureMeter::Share() * PlayerMovement::kCaptureSeconds);
  LookAtCones();
  GameObject* player = Shown("Player");
  if (!player) return;
  const glm::vec3 at = player->transform()->position();
  if (pickups.empty()) {
    ui::SetJoystick(ui::Joystick::kPrimaryName, 0, 0, false);
    return;
  }
  if (!haveGoal_ || phaseFrames_ >= replanAt_ ||
      std::none_of(pickups.begin(), pickups.end(),
                   [&](glm::vec3 p) { return glm::length(p - goal_) < 0.1f; })) {
    if (haveGoal_ && std::none_of(pickups.begin(), pickups.end(),
                                  [&](glm::vec3 p) { return glm::length(p - goal_) < 0.1f; }))
      haveGoal_ = false;  // fetched (or gone): the next one from scratch
    replanAt_ = phaseFrames_ + kReplanFrames;
    if (!ChooseGoal(at, pickups)) path_.clear();
  }

  glm::vec2 stick = Steer(at);
  const bool waiting = glm::length(stick) == 0.0f;
  // Standing still in the way of a cone that has not seen us: as a prop, if one is near,
  // since a still prop drops out of the enemies' search.
  const bool hide =
      waiting && !InSight(Flat(at), 0.0f) && Exposure(Flat(at), glm::vec2{0.0f}) > 0 &&
      std::none_of(cones_.begin(), cones_.end(), [](const SeenCone& c) { return c.red; });
  if (hide && (disguised_ || Shown("shiftButton"))) Disguise(true);
  if (disguised_ && disguiseFrames_ > kShotDisguisedAfter) Moment("disguised");
  if (phaseFrames_ == kShotAfterStart) Moment("playing");
  if (dodging_ && phaseFrames_ > kShotAfterStart / 2) Moment("dodging");
  if (disguised_ && !waiting) Disguise(false);
  waitFrames_ += waiting;
  disguiseFrames_ += disguised_;

  if (phaseFrames_ >= stuckCheckAt_) {
    if (stuckCheckAt_ > 0 && !waiting && glm::length(Flat(at - lastPosition_)) < 0.5f) {
      ++stucks_;
      ClickPath("JumpButtonClick");
      replanAt_ = phaseFrames_;
      // A pickup the walk keeps failing to reach is left for later.
      if (++stuckOnGoal_ >= kStucksBeforeShunning) {
        shunned_.emplace_back(goal_, phaseFrames_ + kShunFrames);
        haveGoal_ = false;
        stuckOnGoal_ = 0;
      }
    }
    lastPosition_ = at;
    stuckCheckAt_ = phaseFrames_ + kStuckFrames;
  }
  ui::SetJoystick(ui::Joystick::kPrimaryName, stick.x, stick.y, !waiting);
}

// For soaks: what a long run could leak, read as the match ends (its enemies still there).
void Autopilot::ReportProgress() const {
  std::printf(
      "autopilot: after %zu matches: resident %.1f MB; enemy visions %zu; live handlers: "
      "ChangeState %d, ChangeSpeed %d\n",
      records_.size(), Memory::ResidentMb(), FindObjectsOfType<EnemyFieldOfView>(true).size(),
      EnemyManager::ChangeState.SubscriberCount(), EnemyManager::ChangeSpeed.SubscriberCount());
  std::fflush(stdout);
}

void Autopilot::EndedTick() {
  // The panel is looked at once it is done opening and no advert covers it, and only a frame
  // later is a button pressed or the run ended, so the picture shows the whole panel.
  if (phaseFrames_ == 1) endPicturedAt_ = -1;
  if (endPicturedAt_ < 0 && phaseFrames_ >= kEndPanelFrames - 1 && !Shown("AdClose")) {
    endPicturedAt_ = phaseFrames_;
    Moment("end");
  }
  if (phaseFrames_ < kEndPanelFrames) return;
  const bool lookedAt = endPicturedAt_ >= 0 && endPicturedAt_ < phaseFrames_;
  if (!lookedAt && phaseFrames_ <= kGiveUpFrames) return;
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
