/*
 * Holds the one active navigation mesh, answers the static NavMesh queries from it and moves the
 * registered agents over it each frame. SetActiveMesh only swaps a pointer under a lock;
 * NavAgentSystem::Step notices the change through Sync, and Rebuild then makes a new crowd and
 * adds the agents again. In a step, transforms moved from outside are first passed to the crowd,
 * then the crowd advances, then its positions and headings are written back. The placed_ position
 * of each agent ties these together: it records what the system last saw or wrote, so a difference
 * means that other code moved the object.
 */
#include "platform/navigation/navigation.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/navigation/nav_agent_system.h"
#include "platform/navigation/nav_mesh_agent.h"

namespace tov {

namespace {

// A transform further than this from where the system last put it was moved from outside.
constexpr float kMovedTolerance = 1e-3f;  // metres
// The crowd's proximity grid and wall queries are sized for agents up to this wide.
constexpr float kMinCrowdAgentRadius = 1.0f;  // metres

struct ActiveMeshSlot {
  std::mutex mutex;
  std::shared_ptr<NavMesh> mesh;
};

ActiveMeshSlot& Slot() {
  static ActiveMeshSlot* slot = new ActiveMeshSlot();  // never freed: queried until exit
  return *slot;
}

// False when either point holds a NaN, since comparisons with NaN fail.
bool Moved(glm::vec3 now, glm::vec3 placed) { return glm::distance(now, placed) > kMovedTolerance; }

// Signed difference b - a in degrees, wrapped to [-180, 180).
float DeltaAngle(float a, float b) {
  // fmod keeps the sign of its first argument, hence the correction below. From 350 to 10: -160
  // becomes 200, and the result is 20.
  float d = std::fmod(b - a + 180.0f, 360.0f);
  if (d < 0.0f) d += 360.0f;
  return d - 180.0f;
}

}  // namespace

void Navigation::SetActiveMesh(std::shared_ptr<NavMesh> mesh) {
  NavAgentSystem::EnsureRegistered();
  ActiveMeshSlot& slot = Slot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.mesh = std::move(mesh);
}

std::shared_ptr<NavMesh> Navigation::ActiveMesh() {
  ActiveMeshSlot& slot = Slot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  return slot.mesh;
}

bool NavMesh::SamplePosition(glm::vec3 point, NavMeshHit* hit, float maxDistance) {
  NavMeshHit result;
  result.position = point;
  // The local shared pointer keeps the mesh alive through the query even if another one becomes
  // active meanwhile.
  if (const std::shared_ptr<NavMesh> mesh = Navigation::ActiveMesh()) {
    if (const std::optional<glm::vec3> found = mesh->SamplePosition(point, maxDistance)) {
      result.hit = true;
      result.position = *found;
      result.distance = glm::distance(*found, point);
    }
  }
  if (hit) *hit = result;
  return result.hit;
}

bool NavMesh::CalculatePath(glm::vec3 from, glm::vec3 to, NavPath* path) {
  NavPath result;
  if (const std::shared_ptr<NavMesh> mesh = Navigation::ActiveMesh())
    result = mesh->CalculatePath(from, to);
  const bool found = result.status != NavPathStatus::Invalid;
  if (path) *path = std::move(result);
  return found;
}

// ---- the crowd of agents ----

NavAgentSystem& NavAgentSystem::Get() {
  // Never freed: agents still alive at exit may leave it from their destructors.
  static NavAgentSystem* system = new NavAgentSystem();
  return *system;
}

void NavAgentSystem::EnsureRegistered() {
  static bool registered = false;
  if (registered) return;
  // Set before the hooks are added; the reset hook calls SetActiveMesh, which comes back here and
  // must not register again.
  registered = true;
  World::AddSystem("navigation", SystemPhase::Animate, 20, [] { Get().Step(Time::deltaTime); });
  World::AddResetHook("navigation", [] {
    Get().Clear();
    Navigation::SetActiveMesh(nullptr);
  });
}

void NavAgentSystem::Register(NavMeshAgent& agent) {
  if (agent.registered_) return;
  agent.registered_ = true;
  agents.push_back(&agent);
}

void NavAgentSystem::Unregister(NavMeshAgent& agent) {
  if (!agent.registered_) return;
  // A registered agent may have no valid handle, for example when it stood too far from the mesh
  // to join.
  if (agent.handle_.Valid() && crowd) crowd->RemoveAgent(agent.handle_);
  agent.handle_ = {};
  agent.registered_ = false;
  std::erase(agents, &agent);
}

bool NavAgentSystem::Sync() {
  std::shared_ptr<NavMesh> active = Navigation::ActiveMesh();
  if (active == mesh) return false;
  Rebuild(std::move(active));
  return true;
}

void NavAgentSystem::Rebuild(std::shared_ptr<NavMesh> newMesh) {
  std::vector<std::optional<glm::vec3>> destinations;
  destinations.reserve(agents.size());
  for (NavMeshAgent* agent : agents) {
    // Destinations are read while the old crowd still exists, because the handles mean nothing to
    // the next one. They stay parallel to the agents list.
    destinations.push_back(crowd && agent->handle_.Valid() ? crowd->Destination(agent->handle_)
                                                           : std::nullopt);
    agent->handle_ = {};
  }
  crowd.reset();  // before the mesh it walks on
  mesh = std::move(newMesh);
  if (!mesh) return;
  // Leaves room for 16 more agents than are registered: 40 agents need a capacity of at least 56.
  // Capacity never shrinks here.
  capacity = std::max(capacity, static_cast<int>(agents.size()) + 16);
  crowd = NavCrowd::Create(*mesh, capacity, std::max(kMinCrowdAgentRadius, mesh->Agent().radius));
  if (!crowd) {
    Debug::Log("NavMeshAgent: no crowd could be made for the navmesh; agents stand still");
    return;
  }
  for (std::size_t i = 0; i < agents.size(); ++i) {
    if (!TryAdd(*agents[i])) continue;
    if (destinations[i]) crowd->SetDestination(agents[i]->handle_, *destinations[i]);
  }
}

bool NavAgentSystem::TryAdd(NavMeshAgent& agent) {
  if (!crowd) return false;
  if (crowd->AgentCount() >= capacity) {
    capacity *= 2;
    // The crowd's size is fixed when it is created, so growing means making a new one. Rebuild
    // raises the capacity above the number of registered agents, so its own TryAdd calls do not
    // grow it again.
    Rebuild(mesh);  // re-adds this one too, as it is registered
    if (agent.handle_.Valid() || !crowd) return agent.handle_.Valid();
  }
  Transform* t = agent.transform();
  const glm::vec3 at = t->position();
  agent.handle_ = crowd->AddAgent(at, agent.CrowdParams());
  if (!agent.handle_.Valid()) {
    agent.placed_ = at;  // tried from here; again only once the object moves
    Debug::Log("NavMeshAgent '" + agent.gameObject()->name +
               "': not close enough to the navmesh to join it");
    return false;
  }
  crowd->SetStopped(agent.handle_, agent.stopped_);
  // The crowd may have snapped the agent onto the mesh, so the object is moved to the crowd's
  // position, and placed_ matches it to keep the next step from seeing an outside move.
  agent.placed_ = crowd->Position(agent.handle_);
  t->position(agent.placed_);
  return true;
}

void NavAgentSystem::Step(float dt) {
  Sync();
  if (!crowd) return;
  // Index loops: TryAdd may rebuild the crowd, never the list.
  for (std::size_t i = 0; i < agents.size(); ++i) {
    NavMeshAgent& agent = *agents[i];
    const glm::vec3 at = agent.transform()->position();
    if (!Moved(at, agent.placed_)) continue;
    // An agent left out of the crowd gets another try only after its object has moved, so the
    // failure is not logged every frame.
    if (!agent.handle_.Valid()) {
      TryAdd(agent);
    } else if (!crowd->Warp(agent.handle_, at)) {
      // Any distance to NaN is NaN, so the negated comparison below is true and the transform is
      // written back.
      agent.placed_ = glm::vec3(std::nanf(""));  // put the object back on its agent below
    }
  }
  // Runs after the warps, so agents moved from outside continue from their new places in this same
  // frame.
  crowd->Update(dt);
  for (NavMeshAgent* agent : agents) {
    if (!agent->handle_.Valid()) continue;
    Transform* t = agent->transform();
    const glm::vec3 p = crowd->Position(agent->handle_);
    if (!(glm::distance(p, agent->placed_) <= 0.0f)) t->position(p);
    agent->placed_ = p;

    glm::vec3 v = crowd->Velocity(agent->handle_);
    v.y = 0.0f;
    // Slow or standing agents keep their heading, as the direction of a tiny velocity is mostly
    // noise.
    if (dt <= 0.0f || glm::length(v) < 1e-3f) continue;
    // Yaw is measured from +z towards +x, so moving along +x gives 90 degrees.
    const float target = glm::degrees(std::atan2(v.x, v.z));
    const glm::vec3 f = t->forward();
    // A forward vector that points almost straight up or down has no usable yaw; taking the target
    // as current then means no turn.
    const float current =
        (f.x * f.x + f.z * f.z) > 1e-8f ? glm::degrees(std::atan2(f.x, f.z)) : target;
    // At 120 degrees per second and a dt of 0.05, the agent turns at most 6 degrees in this step.
    const float maxTurn = std::max(0.0f, agent->params_.angularSpeed) * dt;
    const float yaw = current + std::clamp(DeltaAngle(current, target), -maxTurn, maxTurn);
    if (yaw != current) t->rotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
  }
}

void NavAgentSystem::Clear() {
  // The agents stay registered, so they join again when Sync finds a new active mesh.
  for (NavMeshAgent* agent : agents) agent->handle_ = {};
  crowd.reset();
  mesh.reset();
}

}  // namespace tov
