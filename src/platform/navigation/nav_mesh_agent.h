#pragma once
// A character that walks on the active navigation mesh (Navigation::ActiveMesh).
//
// While the agent is enabled on an active object it stands in the shared crowd (agents
// steer around each other). Each frame, after the routines and before LateUpdate, the
// crowd advances by Time::deltaTime (nothing moves while the game is paused), the agent's
// object is placed at its agent and turned about the vertical axis toward its velocity at
// `angularSpeed`.
//
// - Settings can be changed at any time; a changed speed applies at once. Speed 0 stands
//   still and keeps the destination; a speed above 0 walks on to it.
// - Disabling the agent (or deactivating its object) takes it out of the crowd and drops
//   its path; enabling it puts it back on the mesh at its object's position.
// - Moving the object's transform from outside (a spawner, a teleport) warps the agent
//   there at the next frame; Warp does it at once.
// - Agents stay on the mesh: a destination or a warp off the mesh is snapped to the
//   nearest mesh point within kNavSnapHalfExtents, or refused.
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/navigation/nav_crowd.h"

namespace tov {

class GameObject;

class NavMeshAgent : public Behaviour {
 public:
  NavMeshAgent() = default;
  // A copy (Instantiate) takes the settings only; it joins the crowd when it is enabled.
  NavMeshAgent(const NavMeshAgent& other);
  ~NavMeshAgent() override;

  // Size in the crowd (metres, > 0); read when the agent joins the crowd.
  float radius = 0.5f;
  float height = 2.0f;

  float speed() const { return params_.speed; }  // metres/second, >= 0
  void speed(float metresPerSecond);
  float acceleration() const { return params_.acceleration; }  // metres/second^2, > 0
  void acceleration(float metresPerSecondSq);
  float angularSpeed() const { return params_.angularSpeed; }  // degrees/second, >= 0
  void angularSpeed(float degreesPerSecond);
  float stoppingDistance() const { return params_.stoppingDistance; }  // metres, >= 0
  void stoppingDistance(float metres);
  // A stopped agent holds where it is and keeps its destination.
  bool isStopped() const { return stopped_; }
  void isStopped(bool stopped);

  // Plans a path to the mesh point nearest `point`. False (logged) when the agent is not
  // in the crowd (disabled, inactive, no active mesh) or no mesh is near the point; the
  // previous destination then stays.
  bool SetDestination(const glm::vec3& point);
  // The destination on the mesh; the agent's own position while it has none.
  glm::vec3 destination() const;
  // Metres left along the path: 0 without a destination, +infinity while no usable path
  // exists (still planning, none found, or the agent is out of the crowd).
  float remainingDistance() const;
  glm::vec3 velocity() const;  // metres/second; zero while held or out of the crowd
  bool hasPath() const;        // a complete or partial path to the destination
  bool pathPending() const;
  // Reached the end of its path (within stoppingDistance) and holds there.
  bool hasArrived() const;
  // In the crowd, on the mesh.
  bool isOnNavMesh() const;
  // Moves the agent (and its object) to the mesh point nearest `point` at once, keeping
  // the destination. False (logged) when not in the crowd or no mesh is near.
  bool Warp(const glm::vec3& point);
  // Forgets the destination; the agent stands where it is.
  void ResetPath();

  void OnEnable() override;
  void OnDisable() override;

  // For the crowd system (navigation.cpp): its handle in the current crowd.
  NavAgentHandle crowdHandle() const { return handle_; }

 private:
  friend struct NavAgentSystem;
  void Join();
  void Leave();
  NavAgentParams CrowdParams() const;
  NavCrowd* EnsureInCrowd();

  NavAgentParams params_{};
  bool stopped_ = false;
  NavAgentHandle handle_{};
  glm::vec3 placed_{0.0f};  // where the system last put the object (world space)
  bool registered_ = false;
};

// Teleport hook for the automation driver's "move": warps every enabled agent on `object`
// and places the object there. False when the object carries no agent in a crowd.
bool WarpAgentObject(GameObject& object, const glm::vec3& position);

}  // namespace tov
