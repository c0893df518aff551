#pragma once
// What the post-match map draws, recorded while a match is under way: the player's path,
// the enemies' patrol routes and the places where an enemy had the player in range. One
// per gameplay scene.
//
// Memory is fixed when the recorder is made: the path, the places and the routes live in
// arrays of set capacity and nothing is allocated per frame. The path takes the player's
// position every kSampleInterval seconds of game time; when its array is full it keeps
// every other sample and from then on samples half as often, so any length of match fits
// and the path still runs from the start to the end. The in-range places thin out the same
// way, spaced ever wider apart.
#include <array>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/engine.h"
#include "platform/navigation/waypoint_group.h"

namespace tov {

// The map from above, on the ground plane (world x, z), set by the scene builder.
struct MapOutline {
  struct Box {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
  };
  struct Segment {
    glm::vec2 from{0.0f};
    glm::vec2 to{0.0f};
    float width = 0.0f;  // world units
  };
  glm::vec2 min{0.0f};  // the part of the world the map shows
  glm::vec2 max{0.0f};
  std::vector<Box> floors;
  std::vector<Segment> walls;
};

class MatchRecorder : public Behaviour {
 public:
  static constexpr int kPathCapacity = 512;  // samples; even, so halving keeps the grid
  static constexpr int kPlaceCapacity = 64;
  static constexpr int kRouteCapacity = 16;        // enemies
  static constexpr int kRoutePointCapacity = 8;    // waypoints kept of each route
  static constexpr float kSampleInterval = 0.25f;  // game seconds between samples at first
  static constexpr float kPlaceSpacing = 3.0f;     // world units between two marks at first

  struct Route {
    std::array<glm::vec3, kRoutePointCapacity> points{};
    int count = 0;
  };

  inline static Ref<MatchRecorder> instance;

  MapOutline outline;

  // An enemy's route, known when it spawns; looped. Routes past kRouteCapacity and
  // waypoints past kRoutePointCapacity are left out.
  void RecordRoute(const std::vector<Waypoint>& wayPoints);
  // One frame of a match under way: `deltaTime` game seconds passed, the player stands at
  // `player`, and some enemy has the player in range or not. The first call starts the path.
  void Record(float deltaTime, const glm::vec3& player, bool inRange);
  // The match is over; the path ends at `player`. Later calls record nothing.
  void Finish(const glm::vec3& player);

  bool started() const { return pathCount_ > 0; }
  bool finished() const { return finished_; }
  // The path as sampled, oldest first, followed by Latest() where the player was last.
  std::span<const glm::vec3> Samples() const { return {path_.data(), std::size_t(pathCount_)}; }
  glm::vec3 Latest() const { return latest_; }
  // Sample intervals between two kept samples: 1, then 2, 4, ... after each halving.
  int stride() const { return stride_; }
  std::span<const glm::vec3> InRangePlaces() const {
    return {places_.data(), std::size_t(placeCount_)};
  }
  std::span<const Route> Routes() const { return {routes_.data(), std::size_t(routeCount_)}; }

  void Awake() override;
  void Update() override;

  const char* ReportName() const override { return "MatchRecorder"; }
  void Report(nlohmann::json& fields) const override;

 private:
  void AddSample(const glm::vec3& point);
  void AddPlace(const glm::vec3& point);

  std::array<glm::vec3, kPathCapacity> path_{};
  int pathCount_ = 0;
  int stride_ = 1;
  long ticks_ = 0;          // sample intervals since the start
  float sinceTick_ = 0.0f;  // game seconds since the last interval ended
  glm::vec3 latest_{0.0f};

  std::array<glm::vec3, kPlaceCapacity> places_{};
  int placeCount_ = 0;
  float placeSpacing_ = kPlaceSpacing;
  bool wasInRange_ = false;

  std::array<Route, kRouteCapacity> routes_{};
  int routeCount_ = 0;

  bool finished_ = false;
};

}  // namespace tov
