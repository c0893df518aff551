/*
 * Ties one component to its agent in the shared crowd run by NavAgentSystem. Enabling registers
 * the component and tries to enter the crowd, and disabling unregisters it. The setters store
 * their value here and pass it on at once while handle_ is valid, so settings can also be changed
 * outside the crowd. Nothing in these methods assigns registered_ or handle_: both change through
 * the system, a friend of the class. Commands that need the crowd try once more to join before
 * they give up, while the getters fall back to a fixed answer.
 */
#include "platform/navigation/nav_mesh_agent.h"

#include <cmath>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/navigation/nav_agent_system.h"

namespace tov {

namespace {

// Settings coming from scene data or game code: a bad value is logged and ignored.
bool Acceptable(const GameObject* go, const char* what, float value, float lowest,
                bool lowestAllowed) {
  // NaN and infinities fail first. The bound itself passes only with lowestAllowed: a speed of 0
  // is accepted, an acceleration of 0 is refused.
  if (std::isfinite(value) && (value > lowest || (lowestAllowed && value == lowest))) return true;
  Debug::Log(std::string("NavMeshAgent '") + (go ? go->name : std::string()) + "': " + what + " " +
             std::to_string(value) + " refused");
  return false;
}

}  // namespace

// handle_, placed_ and registered_ keep their defaults, so the copy never shares the original's
// place in the crowd and its destructor has nothing to unregister.
NavMeshAgent::NavMeshAgent(const NavMeshAgent& other)
    : Behaviour(other),
      radius(other.radius),
      height(other.height),
      params_(other.params_),
      stopped_(other.stopped_) {}

NavMeshAgent::~NavMeshAgent() {
  if (registered_) NavAgentSystem::Get().Unregister(*this);
}

// radius and height are plain public fields with no setter, so they are laid over params_ at the
// moment of the call; the sizes inside params_ itself are not kept current.
NavAgentParams NavMeshAgent::CrowdParams() const {
  NavAgentParams p = params_;
  p.radius = radius;
  p.height = height;
  return p;
}

void NavMeshAgent::OnEnable() { Join(); }
void NavMeshAgent::OnDisable() { Leave(); }

void NavMeshAgent::Join() {
  NavAgentSystem::EnsureRegistered();
  NavAgentSystem& system = NavAgentSystem::Get();
  system.Register(*this);
  // TryAdd runs only if Sync returned false and left no handle, so an agent that already has one
  // is not added twice.
  if (!system.Sync() && !handle_.Valid()) system.TryAdd(*this);
}

void NavMeshAgent::Leave() { NavAgentSystem::Get().Unregister(*this); }

// A non-null result also guarantees a valid handle_, so callers use the two together without
// another check.
NavCrowd* NavMeshAgent::EnsureInCrowd() {
  if (!registered_) return nullptr;
  NavAgentSystem& system = NavAgentSystem::Get();
  // An active mesh may have been set since the agent was enabled.
  if (!system.Sync() && !handle_.Valid()) system.TryAdd(*this);
  return handle_.Valid() ? system.crowd.get() : nullptr;
}

void NavMeshAgent::speed(float metresPerSecond) {
  if (!Acceptable(gameObject(), "speed", metresPerSecond, 0.0f, true)) return;
  params_.speed = metresPerSecond;
  if (handle_.Valid()) NavAgentSystem::Get().crowd->SetSpeed(handle_, metresPerSecond);
}

void NavMeshAgent::acceleration(float metresPerSecondSq) {
  if (!Acceptable(gameObject(), "acceleration", metresPerSecondSq, 0.0f, false)) return;
  params_.acceleration = metresPerSecondSq;
  if (handle_.Valid()) NavAgentSystem::Get().crowd->SetAcceleration(handle_, metresPerSecondSq);
}

void NavMeshAgent::angularSpeed(float degreesPerSecond) {
  if (!Acceptable(gameObject(), "angular speed", degreesPerSecond, 0.0f, true)) return;
  params_.angularSpeed = degreesPerSecond;
  if (handle_.Valid()) NavAgentSystem::Get().crowd->SetAngularSpeed(handle_, degreesPerSecond);
}

void NavMeshAgent::stoppingDistance(float metres) {
  if (!Acceptable(gameObject(), "stopping distance", metres, 0.0f, true)) return;
  params_.stoppingDistance = metres;
  if (handle_.Valid()) NavAgentSystem::Get().crowd->SetStoppingDistance(handle_, metres);
}

void NavMeshAgent::isStopped(bool stopped) {
  stopped_ = stopped;
  if (handle_.Valid()) NavAgentSystem::Get().crowd->SetStopped(handle_, stopped);
}

bool NavMeshAgent::SetDestination(const glm::vec3& point) {
  NavCrowd* crowd = EnsureInCrowd();
  if (!crowd) {
    Debug::Log("NavMeshAgent '" + gameObject()->name +
               "': SetDestination needs an enabled agent on the navmesh");
    return false;
  }
  return crowd->SetDestination(handle_, point);
}

glm::vec3 NavMeshAgent::destination() const {
  if (handle_.Valid())
    if (auto d = NavAgentSystem::Get().crowd->Destination(handle_)) return *d;
  return gameObject() ? transform()->position() : glm::vec3(0.0f);
}

float NavMeshAgent::remainingDistance() const {
  if (!handle_.Valid()) return kNavNoDistance;
  const NavCrowd& crowd = *NavAgentSystem::Get().crowd;
  // Tested before asking for a distance: no destination gives 0, which therefore does not prove
  // arrival; hasArrived does.
  if (crowd.PathState(handle_) == NavAgentPath::None) return 0.0f;
  return crowd.RemainingDistance(handle_);
}

glm::vec3 NavMeshAgent::velocity() const {
  return handle_.Valid() ? NavAgentSystem::Get().crowd->Velocity(handle_) : glm::vec3(0.0f);
}

bool NavMeshAgent::hasPath() const {
  return handle_.Valid() && NavAgentSystem::Get().crowd->HasPath(handle_);
}

bool NavMeshAgent::pathPending() const {
  return handle_.Valid() && NavAgentSystem::Get().crowd->PathPending(handle_);
}

bool NavMeshAgent::hasArrived() const {
  return handle_.Valid() && NavAgentSystem::Get().crowd->HasArrived(handle_);
}

bool NavMeshAgent::isOnNavMesh() const { return handle_.Valid(); }

bool NavMeshAgent::Warp(const glm::vec3& point) {
  NavCrowd* crowd = nullptr;
  if (registered_) {
    NavAgentSystem& system = NavAgentSystem::Get();
    system.Sync();
    if (!handle_.Valid() && system.crowd) {
      // Not on the mesh yet: joining at the new point is the warp.
      transform()->position(point);
      if (system.TryAdd(*this)) return true;
    }
    if (handle_.Valid()) crowd = system.crowd.get();
  }
  if (!crowd) {
    Debug::Log("NavMeshAgent '" + gameObject()->name +
               "': Warp needs an enabled agent on the navmesh");
    return false;
  }
  if (!crowd->Warp(handle_, point)) return false;
  // The crowd may have snapped the point, so its own position is read back, and placed_ and the
  // transform are set to the same value; a difference would look like a move from outside.
  placed_ = crowd->Position(handle_);
  transform()->position(placed_);
  return true;
}

void NavMeshAgent::ResetPath() {
  if (handle_.Valid()) NavAgentSystem::Get().crowd->ResetPath(handle_);
}

bool WarpAgentObject(GameObject& object, const glm::vec3& position) {
  bool warped = false;
  // No early exit: each enabled agent is warped, and one success is enough for true.
  for (NavMeshAgent* agent : object.GetComponents<NavMeshAgent>())
    if (agent->isActiveAndEnabled() && agent->Warp(position)) warped = true;
  return warped;
}

}  // namespace tov
