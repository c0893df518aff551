#pragma once
// Agents walking on a NavMesh, steered together (they avoid each other) in game time.
//
// Single-threaded: call everything from the frame loop. The NavMesh must outlive the
// crowd. Handles are checked: a handle of a removed agent is refused (logged) and never
// reaches an agent added later in the same slot.
//
// Behaviour an engine agent component can rely on:
// - SetDestination plans the whole path at once, so PathPending is false when it returns
//   (it can turn true again for a few frames while a partial path is re-planned).
// - Speed changes apply from the next Update on: a lower speed also caps the current
//   velocity, a higher one is reached through the acceleration.
// - Speed 0, SetStopped(true) and arrival hold the agent exactly where it is (other agents
//   do not push it) with its destination kept; a speed above 0 or SetStopped(false)
//   continues to it.
// - Arrival: the agent stops once the rest of its path is within
//   max(stoppingDistance, kNavArriveEpsilon).
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_types.h"

namespace tov {

inline constexpr float kNavArriveEpsilon = 0.05f;  // metres

struct NavAgentParams {
  float radius = 0.5f;            // metres, > 0 (capped at the crowd's maxAgentRadius)
  float height = 2.0f;            // metres, > 0
  float speed = 3.5f;             // metres/second, >= 0; 0 stands still
  float acceleration = 8.0f;      // metres/second^2, > 0
  float angularSpeed = 120.0f;    // degrees/second; not used here, kept for the facing
  float stoppingDistance = 0.0f;  // metres, >= 0
};

// Value 0 is "no agent".
struct NavAgentHandle {
  std::uint32_t value = 0;
  constexpr bool Valid() const { return value != 0; }
  friend constexpr bool operator==(NavAgentHandle, NavAgentHandle) = default;
};

enum class NavAgentPath : std::uint8_t {
  None,      // no destination
  Pending,   // being planned
  Complete,  // leads to the destination
  Partial,   // leads to the reachable point nearest to the destination
  Failed,    // no path could be found
};

struct NavCrowdImpl;

class NavCrowd {
 public:
  // maxAgents >= 1; maxAgentRadius in metres (> 0) bounds every agent's radius.
  static std::unique_ptr<NavCrowd> Create(const NavMesh& mesh, int maxAgents = 64,
                                          float maxAgentRadius = 1.0f);
  ~NavCrowd();
  NavCrowd(const NavCrowd&) = delete;
  NavCrowd& operator=(const NavCrowd&) = delete;

  // Places an agent on the mesh point nearest `position` (within kNavSnapHalfExtents).
  // Invalid handle (logged) if no mesh is near or the crowd is full.
  NavAgentHandle AddAgent(glm::vec3 position, const NavAgentParams& params);
  bool RemoveAgent(NavAgentHandle agent);
  bool Contains(NavAgentHandle agent) const;
  int AgentCount() const;

  // The destination is snapped onto the mesh (within kNavSnapHalfExtents). False, with
  // the previous destination left in place, if no mesh is near `point`.
  bool SetDestination(NavAgentHandle agent, glm::vec3 point);
  // Forgets the destination; the agent stands where it is.
  bool ResetPath(NavAgentHandle agent);
  // Moves the agent straight to the mesh point nearest `point`; the destination is kept
  // and a path to it planned again from there. False if no mesh is near.
  bool Warp(NavAgentHandle agent, glm::vec3 point);

  bool SetSpeed(NavAgentHandle agent, float metresPerSecond);
  bool SetAcceleration(NavAgentHandle agent, float metresPerSecondSq);
  bool SetAngularSpeed(NavAgentHandle agent, float degreesPerSecond);
  bool SetStoppingDistance(NavAgentHandle agent, float metres);
  bool SetStopped(NavAgentHandle agent, bool stopped);
  // Current settings (defaults for an unknown handle).
  NavAgentParams Params(NavAgentHandle agent) const;
  bool IsStopped(NavAgentHandle agent) const;

  // Advances every agent by `dt` seconds of game time; dt <= 0 does nothing. Long steps
  // are split into pieces of at most 1/30 s (at most 8 of them; beyond 8/30 s the pieces
  // grow).
  void Update(float dt);

  glm::vec3 Position(NavAgentHandle agent) const;  // on the mesh
  glm::vec3 Velocity(NavAgentHandle agent) const;  // metres/second; zero while held
  std::optional<glm::vec3> Destination(NavAgentHandle agent) const;  // snapped point
  // Distance along the path's corners to its end (for a partial path: to the reachable
  // end). kNavNoDistance (+infinity) while there is no usable path (none asked, pending,
  // failed).
  float RemainingDistance(NavAgentHandle agent) const;
  bool HasPath(NavAgentHandle agent) const;      // Complete or Partial, arrived or not
  bool PathPending(NavAgentHandle agent) const;  // PathState == Pending
  NavAgentPath PathState(NavAgentHandle agent) const;
  bool HasArrived(NavAgentHandle agent) const;  // reached the end of its path and holds

 private:
  explicit NavCrowd(std::unique_ptr<NavCrowdImpl> impl);
  std::unique_ptr<NavCrowdImpl> impl_;
};

}  // namespace tov
