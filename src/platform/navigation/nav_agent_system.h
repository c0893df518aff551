#pragma once
// The crowd every enabled NavMeshAgent walks in, kept on the active mesh. Internal to this
// folder: navigation.cpp runs it each frame, nav_mesh_agent.cpp joins and leaves it.
#include <memory>
#include <vector>

#include "platform/navigation/nav_crowd.h"
#include "platform/navigation/nav_mesh.h"

namespace tov {

class NavMeshAgent;

struct NavAgentSystem {
  static NavAgentSystem& Get();
  // Registers the frame system and the reset hook (idempotent).
  static void EnsureRegistered();

  // Makes the crowd match the active mesh: a new mesh gets a new crowd, every agent is
  // put back into it and its destination asked for again.
  // True when it rebuilt.
  bool Sync();
  // A new crowd on `newMesh` (null: none) holding every registered agent.
  void Rebuild(std::shared_ptr<NavMesh> newMesh);
  // Puts a registered agent without a handle into the crowd at its object's position.
  // False (logged) when there is no crowd or no mesh near.
  bool TryAdd(NavMeshAgent& agent);
  void Register(NavMeshAgent& agent);
  void Unregister(NavMeshAgent& agent);
  // One frame: outside moves become warps, the crowd advances by `dt`, objects follow.
  void Step(float dt);
  // Drops the crowd and the mesh; registered agents lose their handles.
  void Clear();

  std::shared_ptr<NavMesh> mesh;  // the mesh `crowd` was made for
  std::unique_ptr<NavCrowd> crowd;
  int capacity = 128;
  std::vector<NavMeshAgent*> agents;  // registered, in joining order
};

}  // namespace tov
