#include "match/match_recorder.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <glm/geometric.hpp>

#include "enemies/enemy_manager.h"
#include "player/player_movement.h"

namespace tov {

namespace {

// Halves a full array in place, keeping entries 0, 2, 4, ...; returns the new count.
template <class T, std::size_t N>
int KeepEveryOther(std::array<T, N>& items, int count) {
  int kept = 0;
  for (int i = 0; i < count; i += 2) items[std::size_t(kept++)] = items[std::size_t(i)];
  return kept;
}

nlohmann::json Vec(const glm::vec3& v) { return nlohmann::json::array({v.x, v.y, v.z}); }

nlohmann::json Points(std::span<const glm::vec3> points) {
  nlohmann::json list = nlohmann::json::array();
  for (const glm::vec3& p : points) list.push_back(Vec(p));
  return list;
}

}  // namespace

void MatchRecorder::Awake() { instance = this; }

void MatchRecorder::RecordRoute(const std::vector<Waypoint>& wayPoints) {
  if (finished_ || routeCount_ >= kRouteCapacity || wayPoints.empty()) return;
  Route& route = routes_[std::size_t(routeCount_++)];
  route.count = std::min(static_cast<int>(wayPoints.size()), kRoutePointCapacity);
  for (int i = 0; i < route.count; ++i)
    route.points[std::size_t(i)] = wayPoints[std::size_t(i)].position;
}

void MatchRecorder::Record(float deltaTime, const glm::vec3& player, bool inRange) {
  if (finished_) return;
  latest_ = player;
  if (pathCount_ == 0) {
    AddSample(player);
  } else if (deltaTime > 0.0f) {
    sinceTick_ += deltaTime;
    while (sinceTick_ >= kSampleInterval) {
      sinceTick_ -= kSampleInterval;
      ++ticks_;
      if (ticks_ % stride_ == 0) AddSample(player);
    }
  }
  // A new mark where an enemy first has the player in range, then one each time the
  // player has moved the spacing on while still in range.
  if (inRange && (!wasInRange_ || placeCount_ == 0 ||
                  glm::distance(places_[std::size_t(placeCount_ - 1)], player) >= placeSpacing_))
    AddPlace(player);
  wasInRange_ = inRange;
}

void MatchRecorder::Finish(const glm::vec3& player) {
  if (finished_) return;
  if (pathCount_ == 0) AddSample(player);
  latest_ = player;
  finished_ = true;
}

void MatchRecorder::AddSample(const glm::vec3& point) {
  if (pathCount_ == kPathCapacity) {
    // The capacity is even, so the kept samples stay on the grid of the doubled stride
    // and the next sample due is on it too.
    pathCount_ = KeepEveryOther(path_, pathCount_);
    stride_ *= 2;
  }
  path_[std::size_t(pathCount_++)] = point;
}

void MatchRecorder::AddPlace(const glm::vec3& point) {
  if (placeCount_ == kPlaceCapacity) {
    placeCount_ = KeepEveryOther(places_, placeCount_);
    placeSpacing_ *= 2.0f;
  }
  places_[std::size_t(placeCount_++)] = point;
}

void MatchRecorder::Update() {
  if (finished_) return;
  PlayerMovement* player = PlayerMovement::instance.get();
  if (!player) return;
  const glm::vec3 position = player->transform()->position();
  // The game manager ends the match during some update; the path stops where it ended.
  if (PlayerMovement::isGameEnded) {
    if (started()) Finish(position);
    return;
  }
  const bool inRange = EnemyManager::instance && EnemyManager::instance->IsPlayerInRange();
  Record(Time::deltaTime, position, inRange);
}

void MatchRecorder::Report(nlohmann::json& fields) const {
  fields["samples"] = pathCount_;
  fields["capacity"] = kPathCapacity;
  fields["stride"] = stride_;
  fields["sampleInterval"] = kSampleInterval * static_cast<float>(stride_);
  fields["path"] = Points(Samples());
  fields["latest"] = Vec(latest_);
  fields["inRangePlaces"] = Points(InRangePlaces());
  fields["placeCapacity"] = kPlaceCapacity;
  fields["placeSpacing"] = placeSpacing_;
  nlohmann::json routes = nlohmann::json::array();
  for (const Route& route : Routes())
    routes.push_back(Points({route.points.data(), std::size_t(route.count)}));
  fields["routes"] = std::move(routes);
  fields["started"] = started();
  fields["finished"] = finished_;
}

}  // namespace tov
