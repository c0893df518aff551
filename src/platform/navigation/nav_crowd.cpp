/*
 * Walks a group of agents over a navmesh, using a NavCrowdBackend for the movement and adding its
 * own rules for holding, arriving and the last stretch of a path. Public calls look up an agent
 * record by handle, change it and push the outcome to the backend through Apply. Update cuts the
 * frame time into short steps; each one refreshes settings that changed, advances the backend,
 * then handles held agents and arrivals. A record stores the backend slot it belongs to, so the
 * two have to be added and removed together.
 */
#include "platform/navigation/nav_crowd.h"

#include <DetourCrowd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"
#include "platform/navigation/nav_crowd_backend.h"

namespace tov {

namespace {

constexpr float kMaxStep = 1.0f / 30.0f;  // seconds per crowd step
constexpr int kMaxSteps = 8;
constexpr int kMaxAgentsLimit = 4096;

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Horizontal distance along the first corners to the end of the path, or -1 if the end
// is not among them. Heights are left out: they only carry the mesh's height noise.
float CornerDistanceToEnd(const NavCrowdAgentView& v) {
  // A negative result means the distance is unknown, so callers check for >= 0 before comparing it
  // with a limit.
  if (v.cornerCount == 0 || !v.lastCornerIsEnd) return -1.0f;
  auto flat = [](glm::vec3 a, glm::vec3 b) {
    return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
  };
  // Sums the legs: from (0,0) over corners (3,0) and (3,4) in x and z it is 3 + 4 = 7.
  float d = flat(v.position, v.corners[0]);
  for (int i = 1; i < v.cornerCount; ++i) d += flat(v.corners[i - 1], v.corners[i]);
  return d;
}

}  // namespace

// The state behind NavCrowd. Callers hold ids, which key `agents`; the backend knows only slots,
// and Agent::slot links the two.
struct NavCrowdImpl {
  struct Agent {
    int slot = -1;  // dtCrowd's
    NavAgentParams params;
    // Set by the caller alone; a new destination does not clear it.
    bool stopped = false;
    bool hasDestination = false;
    // The snapped point, kept so that Warp can plan to it again from the new place.
    NavCrowdSnap destination;
    // Stays set once reached, and holds the agent there, until a new destination, a reset or a
    // warp with a destination clears it.
    bool arrived = false;
    bool finalApproach = false;     // the end is in sight and close
    // Starts at a value that no accepted speed can equal, so it counts as not yet sent.
    float appliedMaxSpeed = -1.0f;  // what dtCrowd was last told
    bool appliedFinalApproach = false;
  };

  std::unique_ptr<NavCrowdBackend> crowd;
  float maxAgentRadius = 1.0f;
  std::uint32_t nextId = 1;
  std::unordered_map<std::uint32_t, Agent> agents;
  std::vector<glm::vec3> held;  // per dtCrowd slot, reused every step

  // With `what` null an unknown handle is not logged. The pointer stays good while other agents
  // are added, but not after this one is erased.
  Agent* Find(NavAgentHandle handle, const char* what) {
    auto it = agents.find(handle.value);
    if (it != agents.end()) return &it->second;
    if (what) Debug::Log(std::string("NavCrowd: ") + what + " on an unknown agent");
    return nullptr;
  }
  const Agent* Find(NavAgentHandle handle) const {
    auto it = agents.find(handle.value);
    return it == agents.end() ? nullptr : &it->second;
  }

  // Any one reason is enough. A failed path counts too, so that an agent without a route stands
  // instead of drifting.
  bool IsHeld(const Agent& agent, const NavCrowdAgentView& view) const {
    return agent.stopped || agent.params.speed <= 0.0f || agent.arrived || !agent.hasDestination ||
           view.targetState == DT_CROWDAGENT_TARGET_FAILED;
  }

  // Pushes our settings into dtCrowd; a held agent gets no speed at all.
  void Apply(Agent& agent) {
    NavCrowdSteering s;
    // Only the value sent is capped; `params` keeps the radius the caller asked for.
    s.radius = std::min(agent.params.radius, maxAgentRadius);
    s.height = agent.params.height;
    s.acceleration = agent.params.acceleration;
    // Reads the backend's current target state, so callers plan or reset the target before they
    // call Apply.
    s.maxSpeed = IsHeld(agent, crowd->View(agent.slot)) ? 0.0f : agent.params.speed;
    // Avoidance also keeps clear of the mesh's edges, and an end on an edge (a partial
    // path, a destination snapped out of a wall) would then never be reached: the last
    // stretch is walked straight.
    s.avoidObstacles = !agent.finalApproach;
    crowd->Apply(agent.slot, s);
    // Remembered so that Step can tell when the backend's settings are out of date, and skip the
    // call when they are not.
    agent.appliedMaxSpeed = s.maxSpeed;
    agent.appliedFinalApproach = agent.finalApproach;
  }

  void Step(float dt) {
    for (auto& [id, agent] : agents) {
      const NavCrowdAgentView view = crowd->View(agent.slot);
      const bool isHeld = IsHeld(agent, view);
      const float toEnd = CornerDistanceToEnd(view);
      // One corner left, which is the end, and less than two radii away: under 1 m for a radius of
      // 0.5. The -1 for an unknown distance must not pass as close.
      agent.finalApproach = view.cornerCount == 1 && toEnd >= 0.0f && toEnd < 2.0f * view.radius;
      // Catches changes no setter announced, such as a path that failed or an end that came into
      // sight. Exact comparison works because the same value was stored before.
      if ((isHeld ? 0.0f : agent.params.speed) != agent.appliedMaxSpeed ||
          agent.finalApproach != agent.appliedFinalApproach) {
        Apply(agent);
      }
      if (isHeld) {
        crowd->Stand(agent.slot);
        // Zero speed does not stop neighbours from pushing the agent during the update, so its
        // place is noted first.
        held[static_cast<std::size_t>(agent.slot)] = view.position;
      }
    }
    crowd->Update(dt);
    for (auto& [id, agent] : agents) {
      const NavCrowdAgentView view = crowd->View(agent.slot);
      if (!view.walking) continue;
      if (IsHeld(agent, view)) {
        // Others may have pushed it while resolving overlaps: put it back.
        const glm::vec3 at = held[static_cast<std::size_t>(agent.slot)];
        if (glm::distance(view.position, at) > 1e-6f) crowd->Hold(agent.slot, at);
        crowd->Stand(agent.slot);
        continue;
      }
      // Arrival is judged only on a finished path request, not while the search is still running.
      if (view.targetState != DT_CROWDAGENT_TARGET_VALID) continue;
      const float toEnd = CornerDistanceToEnd(view);
      // The epsilon is a lower limit, so an agent with stopping distance 0 can still arrive. A
      // distance of -1 never counts.
      if (toEnd >= 0.0f && toEnd <= std::max(agent.params.stoppingDistance, kNavArriveEpsilon)) {
        // Set before Apply, which then sees a held agent and sends speed 0.
        agent.arrived = true;
        crowd->Stand(agent.slot);
        Apply(agent);
      }
    }
  }
};

NavCrowd::NavCrowd(std::unique_ptr<NavCrowdImpl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete NavCrowdImpl to delete it.
NavCrowd::~NavCrowd() = default;

// Bad limits are replaced and logged rather than refused; null comes back only when the backend
// cannot be created.
std::unique_ptr<NavCrowd> NavCrowd::Create(const NavMesh& mesh, int maxAgents,
                                           float maxAgentRadius) {
  // Out of range means the fallback, not the nearest limit: 5000 becomes 64, not 4096.
  if (maxAgents < 1 || maxAgents > kMaxAgentsLimit) {
    Debug::Log("NavCrowd: maxAgents " + std::to_string(maxAgents) + " out of range, using 64");
    maxAgents = 64;
  }
  if (!std::isfinite(maxAgentRadius) || maxAgentRadius <= 0.0f) {
    Debug::Log("NavCrowd: maxAgentRadius must be > 0, using 1");
    maxAgentRadius = 1.0f;
  }
  auto impl = std::make_unique<NavCrowdImpl>();
  impl->crowd = NavCrowdBackend::Create(mesh, maxAgents, maxAgentRadius);
  if (!impl->crowd) return nullptr;
  impl->maxAgentRadius = maxAgentRadius;
  impl->held.resize(static_cast<std::size_t>(maxAgents));
  return std::unique_ptr<NavCrowd>(new NavCrowd(std::move(impl)));
}

NavAgentHandle NavCrowd::AddAgent(glm::vec3 position, const NavAgentParams& params) {
  NavCrowdImpl& c = *impl_;
  NavAgentParams p = params;
  // NaN and infinity fail the first test, so they are replaced like values that are too small.
  auto fix = [](float* v, float fallback, float lo, const char* name) {
    if (std::isfinite(*v) && *v >= lo) return;
    Debug::Log(std::string("NavCrowd: agent ") + name + " out of range, using default");
    *v = fallback;
  };
  const NavAgentParams defaults;
  fix(&p.radius, defaults.radius, 1e-3f, "radius");
  fix(&p.height, defaults.height, 1e-2f, "height");
  fix(&p.speed, defaults.speed, 0.0f, "speed");
  fix(&p.acceleration, defaults.acceleration, 1e-3f, "acceleration");
  fix(&p.stoppingDistance, defaults.stoppingDistance, 0.0f, "stopping distance");
  // This only reports the cap; it is applied below and again on every Apply.
  if (p.radius > c.maxAgentRadius) {
    Debug::Log("NavCrowd: agent radius " + std::to_string(p.radius) + " capped at " +
               std::to_string(c.maxAgentRadius));
  }
  // The finite check comes first, so that a NaN position never reaches the navmesh query.
  const std::optional<NavCrowdSnap> at = Finite(position) ? c.crowd->Snap(position) : std::nullopt;
  if (!at) {
    Debug::Log("NavCrowd: no navmesh near (" + std::to_string(position.x) + ", " +
               std::to_string(position.y) + ", " + std::to_string(position.z) +
               "), agent not added");
    return {};
  }
  // Only what placing the agent needs; the Apply below sends the complete settings once the record
  // exists.
  NavCrowdSteering s;
  s.radius = std::min(p.radius, c.maxAgentRadius);
  s.height = p.height;
  s.acceleration = p.acceleration;
  const int slot = c.crowd->Add(at->point, s);
  // Must be tested before the general negative case, as -1 alone stands for a full crowd.
  if (slot == -1) {
    Debug::Log("NavCrowd: crowd is full, agent not added");
    return {};
  }
  if (slot < 0) {
    Debug::Log("NavCrowd: could not place the agent on the navmesh");
    return {};
  }
  // An id is used up only after the slot is secured, so a failed add leaves no record behind.
  const NavAgentHandle handle{c.nextId++};
  NavCrowdImpl::Agent& agent = c.agents[handle.value];
  agent.slot = slot;
  agent.params = p;
  // Without a destination the agent counts as held, so it starts with speed 0.
  c.Apply(agent);
  return handle;
}

bool NavCrowd::RemoveAgent(NavAgentHandle handle) {
  NavCrowdImpl::Agent* agent = impl_->Find(handle, "RemoveAgent");
  if (!agent) return false;
  // The slot number is read from the record, so the backend goes first; after the erase `agent`
  // points to nothing.
  impl_->crowd->Remove(agent->slot);
  impl_->agents.erase(handle.value);
  return true;
}

bool NavCrowd::Contains(NavAgentHandle handle) const { return impl_->Find(handle) != nullptr; }
int NavCrowd::AgentCount() const { return static_cast<int>(impl_->agents.size()); }

bool NavCrowd::SetDestination(NavAgentHandle handle, glm::vec3 point) {
  NavCrowdImpl& c = *impl_;
  NavCrowdImpl::Agent* agent = c.Find(handle, "SetDestination");
  // A refused point returns before anything is changed, so the agent keeps its earlier
  // destination.
  if (!agent || !Finite(point)) return false;
  // No log when nothing is near: a chase may ask for an unreachable spot every frame.
  const std::optional<NavCrowdSnap> target = c.crowd->Snap(point);
  if (!target) return false;
  agent->hasDestination = true;
  agent->destination = *target;
  agent->arrived = false;
  // Planning comes before Apply, because Apply looks at the target state: one left over from a
  // failed path would keep the agent held. A stopped agent gets its path as well but waits for
  // SetStopped(false).
  c.crowd->Plan(agent->slot, agent->destination);
  c.Apply(*agent);
  return true;
}

bool NavCrowd::ResetPath(NavAgentHandle handle) {
  NavCrowdImpl::Agent* agent = impl_->Find(handle, "ResetPath");
  if (!agent) return false;
  impl_->crowd->ResetTarget(agent->slot);
  // Cleared before Apply, which then holds the agent until it gets a new destination.
  agent->hasDestination = false;
  agent->arrived = false;
  impl_->Apply(*agent);
  return true;
}

bool NavCrowd::Warp(NavAgentHandle handle, glm::vec3 point) {
  NavCrowdImpl& c = *impl_;
  NavCrowdImpl::Agent* agent = c.Find(handle, "Warp");
  if (!agent) return false;
  const std::optional<NavCrowdSnap> at = Finite(point) ? c.crowd->Snap(point) : std::nullopt;
  if (!at) {
    Debug::Log("NavCrowd: Warp found no navmesh near the point");
    return false;
  }
  c.crowd->Warp(agent->slot, *at);
  // The old path began somewhere else, so it is planned again to the stored destination. Arrival
  // is forgotten too; a later step finds it again if the new place is close enough.
  if (agent->hasDestination) {
    agent->arrived = false;
    c.crowd->Plan(agent->slot, agent->destination);
  } else {
    c.crowd->ResetTarget(agent->slot);
  }
  c.Apply(*agent);
  return true;
}

bool NavCrowd::SetSpeed(NavAgentHandle handle, float metresPerSecond) {
  NavCrowdImpl::Agent* agent = impl_->Find(handle, "SetSpeed");
  if (!agent) return false;
  // Zero is accepted and holds the agent without losing its destination.
  if (!std::isfinite(metresPerSecond) || metresPerSecond < 0.0f) {
    Debug::Log("NavCrowd: SetSpeed " + std::to_string(metresPerSecond) + " refused");
    return false;
  }
  agent->params.speed = metresPerSecond;
  // A slower speed takes effect at once rather than through the deceleration.
  impl_->crowd->CapSpeed(agent->slot, metresPerSecond);
  impl_->Apply(*agent);
  return true;
}

bool NavCrowd::SetAcceleration(NavAgentHandle handle, float metresPerSecondSq) {
  NavCrowdImpl::Agent* agent = impl_->Find(handle, "SetAcceleration");
  if (!agent) return false;
  // Unlike speed, zero is refused here: the agent could never change its velocity.
  if (!std::isfinite(metresPerSecondSq) || metresPerSecondSq <= 0.0f) {
    Debug::Log("NavCrowd: SetAcceleration " + std::to_string(metresPerSecondSq) + " refused");
    return false;
  }
  agent->params.acceleration = metresPerSecondSq;
  impl_->Apply(*agent);
  return true;
}

bool NavCrowd::SetAngularSpeed(NavAgentHandle handle, float degreesPerSecond) {
  NavCrowdImpl::Agent* agent = impl_->Find(handle, "SetAngularSpeed");
  if (!agent || !std::isfinite(degreesPerSecond)) return false;
  // Stored for Params to return; Apply does not pass it to the backend, so it has no effect on the
  // walking here.
  agent->params.angularSpeed = degreesPerSecond;
  return true;
}

bool NavCrowd::SetStoppingDistance(NavAgentHandle handle, float metres) {
  NavCrowdImpl::Agent* agent = impl_->Find(handle, "SetStoppingDistance");
  if (!agent) return false;
  if (!std::isfinite(metres) || metres < 0.0f) {
    Debug::Log("NavCrowd: SetStoppingDistance " + std::to_string(metres) + " refused");
    return false;
  }
  // Step reads this directly, so no Apply is needed. An agent that has already arrived stays
  // arrived even if the new distance is shorter.
  agent->params.stoppingDistance = metres;
  return true;
}

bool NavCrowd::SetStopped(NavAgentHandle handle, bool stopped) {
  NavCrowdImpl::Agent* agent = impl_->Find(handle, "SetStopped");
  if (!agent) return false;
  // The destination is left alone, so clearing the flag lets the agent walk on towards it.
  agent->stopped = stopped;
  if (stopped) impl_->crowd->Stand(agent->slot);
  impl_->Apply(*agent);
  return true;
}

NavAgentParams NavCrowd::Params(NavAgentHandle handle) const {
  const NavCrowdImpl::Agent* agent = impl_->Find(handle);
  // An unknown handle yields default settings, without a log line.
  return agent ? agent->params : NavAgentParams{};
}

bool NavCrowd::IsStopped(NavAgentHandle handle) const {
  const NavCrowdImpl::Agent* agent = impl_->Find(handle);
  return agent && agent->stopped;
}

void NavCrowd::Update(float dt) {
  if (!std::isfinite(dt) || dt <= 0.0f) return;
  // A frame of 0.05 s becomes two steps of 0.025 s. The cap bounds the work after a long stall: 1
  // s is walked in eight steps of 0.125 s, longer than kMaxStep, so no time is dropped.
  const int steps = std::clamp(static_cast<int>(std::ceil(dt / kMaxStep)), 1, kMaxSteps);
  for (int i = 0; i < steps; ++i) impl_->Step(dt / static_cast<float>(steps));
}

glm::vec3 NavCrowd::Position(NavAgentHandle handle) const {
  const NavCrowdImpl::Agent* agent = impl_->Find(handle);
  // The origin is also a real place; use Contains to tell it from an unknown handle.
  return agent ? impl_->crowd->View(agent->slot).position : glm::vec3(0.0f);
}

glm::vec3 NavCrowd::Velocity(NavAgentHandle handle) const {
  const NavCrowdImpl::Agent* agent = impl_->Find(handle);
  return agent ? impl_->crowd->View(agent->slot).velocity : glm::vec3(0.0f);
}

std::optional<glm::vec3> NavCrowd::Destination(NavAgentHandle handle) const {
  const NavCrowdImpl::Agent* agent = impl_->Find(handle);
  if (!agent || !agent->hasDestination) return std::nullopt;
  // The point snapped to the navmesh, which can differ from the one passed to SetDestination.
  return agent->destination.point;
}

NavAgentPath NavCrowd::PathState(NavAgentHandle handle) const {
  const NavCrowdImpl::Agent* agent = impl_->Find(handle);
  if (!agent || !agent->hasDestination) return NavAgentPath::None;
  const NavCrowdAgentView view = impl_->crowd->View(agent->slot);
  switch (view.targetState) {
    case DT_CROWDAGENT_TARGET_VALID:
      // A partial path leads only part of the way, yet it is walked, and the agent can arrive at
      // its end.
      return view.partial ? NavAgentPath::Partial : NavAgentPath::Complete;
    case DT_CROWDAGENT_TARGET_FAILED: return NavAgentPath::Failed;
    // The three stages of a search that has not finished look the same to callers.
    case DT_CROWDAGENT_TARGET_REQUESTING:
    case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE:
    case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH: return NavAgentPath::Pending;
    default: return NavAgentPath::None;
  }
}

bool NavCrowd::HasPath(NavAgentHandle handle) const {
  const NavAgentPath state = PathState(handle);
  return state == NavAgentPath::Complete || state == NavAgentPath::Partial;
}

bool NavCrowd::PathPending(NavAgentHandle handle) const {
  return PathState(handle) == NavAgentPath::Pending;
}

bool NavCrowd::HasArrived(NavAgentHandle handle) const {
  const NavCrowdImpl::Agent* agent = impl_->Find(handle);
  return agent && agent->arrived;
}

float NavCrowd::RemainingDistance(NavAgentHandle handle) const {
  // HasPath is true only for a known agent, which is why the result of Find can be dereferenced
  // below without a check.
  if (!HasPath(handle)) return kNavNoDistance;
  const NavCrowdImpl::Agent& agent = *impl_->Find(handle);
  return impl_->crowd->Remaining(agent.slot, agent.arrived);
}

}  // namespace tov
