#pragma once
// The dtCrowd under NavCrowd: Detour's own on the desktop (nav_crowd_detour.cpp), the
// recast-navigation module's on the web (web/nav_crowd_web.cpp). NavCrowd keeps the
// bookkeeping (handles, held and arrived agents, the last stretch) in nav_crowd.cpp; a
// backend only carries out its steps on one crowd slot at a time.
#include <cstdint>
#include <memory>
#include <optional>

#include <glm/glm.hpp>

#include "platform/navigation/nav_mesh.h"

namespace tov {

// What NavCrowd reads of a dtCrowd agent.
struct NavCrowdAgentView {
  bool walking = false;          // DT_CROWDAGENT_STATE_WALKING
  int targetState = 0;           // dtCrowd's MoveRequestState
  bool partial = false;          // the planned path stops short of the destination
  int cornerCount = 0;           // corners dtCrowd steers along (at most 4)
  glm::vec3 corners[4];          // the first of them
  bool lastCornerIsEnd = false;  // the last corner is the end of the path
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  float radius = 0.0f;
};

// dtCrowdAgentParams as NavCrowd sets them.
struct NavCrowdSteering {
  float radius = 0.5f;
  float height = 2.0f;
  float acceleration = 8.0f;
  float maxSpeed = 0.0f;
  bool avoidObstacles = true;
};

struct NavCrowdSnap {
  glm::vec3 point{0.0f};
  std::uint32_t ref = 0;  // Detour's polygon
};

class NavCrowdBackend {
 public:
  // Null (logged) when the crowd cannot be set up.
  static std::unique_ptr<NavCrowdBackend> Create(const NavMesh& mesh, int maxAgents,
                                                 float maxAgentRadius);
  virtual ~NavCrowdBackend() = default;

  // The mesh point nearest `point` within kNavSnapHalfExtents.
  virtual std::optional<NavCrowdSnap> Snap(glm::vec3 point) const = 0;
  // An agent at `at` (a snapped point). Its slot, or -1 when the crowd is full, -2 when it
  // could not be placed on the mesh.
  virtual int Add(glm::vec3 at, const NavCrowdSteering& steering) = 0;
  virtual void Remove(int slot) = 0;
  virtual void Apply(int slot, const NavCrowdSteering& steering) = 0;
  // No velocity at all, until steered again.
  virtual void Stand(int slot) = 0;
  // Plans the whole path to `target` now, as dtCrowd would once its request finished.
  virtual void Plan(int slot, const NavCrowdSnap& target) = 0;
  virtual void ResetTarget(int slot) = 0;
  // Puts the agent at `to`, standing, its corridor started there.
  virtual void Warp(int slot, const NavCrowdSnap& to) = 0;
  // Scales the current velocity down to `speed` if it is faster.
  virtual void CapSpeed(int slot, float speed) = 0;
  // Moves the agent back over the mesh to `point` (after others pushed it).
  virtual void Hold(int slot, glm::vec3 point) = 0;
  virtual void Update(float dt) = 0;
  virtual NavCrowdAgentView View(int slot) const = 0;
  // Distance along the agent's corridor to its end (straight to it once arrived);
  // kNavNoDistance when there is no corridor to follow.
  virtual float Remaining(int slot, bool arrived) const = 0;
};

}  // namespace tov
