// NavCrowd on the web: the same dtCrowd steering as the desktop build, run by the
// recast-navigation module through recast_bridge.js. The bookkeeping (handles, held and
// arrived agents, the last stretch) is the desktop's, step for step; each dtCrowd touch is
// one bridge call.
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/navigation/nav_crowd.h"
#include "platform/navigation/web/nav_web.h"

namespace tov {

namespace {

constexpr float kMaxStep = 1.0f / 30.0f;  // seconds per crowd step
constexpr int kMaxSteps = 8;
constexpr int kMaxAgentsLimit = 4096;

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// What the bridge tells of a dtCrowd agent (tov_crowd_agent).
struct AgentView {
  int state = 0;
  int targetState = 0;
  bool partial = false;
  int ncorners = 0;
  glm::vec3 npos{0.0f};
  glm::vec3 vel{0.0f};
  float radius = 0.0f;
  glm::vec3 corners[4];
  int cornerFlags[4] = {0, 0, 0, 0};
};

}  // namespace

struct NavCrowdImpl {
  struct Agent {
    int index = -1;  // dtCrowd slot
    NavAgentParams params;
    bool stopped = false;
    bool hasDestination = false;
    glm::vec3 destination{0.0f};
    std::uint32_t destinationRef = 0;
    bool arrived = false;
    bool finalApproach = false;     // the end is in sight and close
    float appliedMaxSpeed = -1.0f;  // what dtCrowd was last told
    bool appliedFinalApproach = false;
  };

  const NavMesh* mesh = nullptr;
  int id = 0;  // the bridge's number for the crowd
  float maxAgentRadius = 1.0f;
  std::uint32_t nextId = 1;
  std::unordered_map<std::uint32_t, Agent> agents;
  std::vector<glm::vec3> held;  // per dtCrowd slot, reused every step

  ~NavCrowdImpl() {
    if (id) tov_crowd_destroy(id);
  }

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

  AgentView View(const Agent& agent) const {
    float out[11 + 4 * 4];
    tov_crowd_agent(id, agent.index, out);
    AgentView v;
    v.state = static_cast<int>(out[0]);
    v.targetState = static_cast<int>(out[1]);
    v.partial = out[2] != 0.0f;
    v.ncorners = static_cast<int>(out[3]);
    v.npos = {out[4], out[5], out[6]};
    v.vel = {out[7], out[8], out[9]};
    v.radius = out[10];
    for (int i = 0; i < std::min(v.ncorners, 4); ++i) {
      v.corners[i] = {out[11 + 4 * i], out[12 + 4 * i], out[13 + 4 * i]};
      v.cornerFlags[i] = static_cast<int>(out[14 + 4 * i]);
    }
    return v;
  }

  std::optional<NavSnap> Snap(glm::vec3 point) const {
    return NavNearest(mesh->Data(), point, kNavSnapHalfExtents);
  }

  bool IsHeld(const Agent& agent, const AgentView& v) const {
    return agent.stopped || agent.params.speed <= 0.0f || agent.arrived || !agent.hasDestination ||
           v.targetState == DT_CROWDAGENT_TARGET_FAILED;
  }

  // Pushes our settings into dtCrowd; a held agent gets no speed at all.
  void Apply(Agent& agent) {
    const float radius = std::min(agent.params.radius, maxAgentRadius);
    const float maxSpeed = IsHeld(agent, View(agent)) ? 0.0f : agent.params.speed;
    const float params[5] = {radius, agent.params.height, agent.params.acceleration, maxSpeed,
                             2.0f};
    int flags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION | DT_CROWD_OPTIMIZE_VIS |
                DT_CROWD_OPTIMIZE_TOPO;
    // Avoidance also keeps clear of the mesh's edges, and an end on an edge (a partial
    // path, a destination snapped out of a wall) would then never be reached: the last
    // stretch is walked straight.
    if (!agent.finalApproach) flags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    tov_crowd_apply(id, agent.index, params, flags);
    agent.appliedMaxSpeed = maxSpeed;
    agent.appliedFinalApproach = agent.finalApproach;
  }

  void Plan(Agent& agent) {
    tov_crowd_plan(id, agent.index, agent.destinationRef, &agent.destination.x);
  }

  // Horizontal distance along the first corners to the end of the path, or -1 if the end
  // is not among them. Heights are left out: they only carry the mesh's height noise.
  static float CornerDistanceToEnd(const AgentView& v) {
    if (v.ncorners == 0 || v.ncorners > 4 || !(v.cornerFlags[v.ncorners - 1] & DT_STRAIGHTPATH_END))
      return -1.0f;
    auto flat = [](glm::vec3 a, glm::vec3 b) {
      return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
    };
    float d = flat(v.npos, v.corners[0]);
    for (int i = 1; i < v.ncorners; ++i) d += flat(v.corners[i - 1], v.corners[i]);
    return d;
  }

  void Step(float dt) {
    for (auto& [key, agent] : agents) {
      const AgentView v = View(agent);
      const bool isHeld = IsHeld(agent, v);
      const float toEnd = CornerDistanceToEnd(v);
      agent.finalApproach = v.ncorners == 1 && toEnd >= 0.0f && toEnd < 2.0f * v.radius;
      if ((isHeld ? 0.0f : agent.params.speed) != agent.appliedMaxSpeed ||
          agent.finalApproach != agent.appliedFinalApproach) {
        Apply(agent);
      }
      if (isHeld) {
        tov_crowd_stand(id, agent.index);
        held[static_cast<std::size_t>(agent.index)] = v.npos;
      }
    }
    tov_crowd_update(id, dt);
    for (auto& [key, agent] : agents) {
      const AgentView v = View(agent);
      if (v.state != DT_CROWDAGENT_STATE_WALKING) continue;
      if (IsHeld(agent, v)) {
        // Others may have pushed it while resolving overlaps: put it back.
        const glm::vec3 at = held[static_cast<std::size_t>(agent.index)];
        if (glm::distance(v.npos, at) > 1e-6f) tov_crowd_hold(id, agent.index, &at.x);
        tov_crowd_stand(id, agent.index);
        continue;
      }
      if (v.targetState != DT_CROWDAGENT_TARGET_VALID) continue;
      const float toEnd = CornerDistanceToEnd(v);
      if (toEnd >= 0.0f && toEnd <= std::max(agent.params.stoppingDistance, kNavArriveEpsilon)) {
        agent.arrived = true;
        tov_crowd_stand(id, agent.index);
        Apply(agent);
      }
    }
  }
};

NavCrowd::NavCrowd(std::unique_ptr<NavCrowdImpl> impl) : impl_(std::move(impl)) {}
NavCrowd::~NavCrowd() = default;

std::unique_ptr<NavCrowd> NavCrowd::Create(const NavMesh& mesh, int maxAgents,
                                           float maxAgentRadius) {
  if (maxAgents < 1 || maxAgents > kMaxAgentsLimit) {
    Debug::Log("NavCrowd: maxAgents " + std::to_string(maxAgents) + " out of range, using 64");
    maxAgents = 64;
  }
  if (!std::isfinite(maxAgentRadius) || maxAgentRadius <= 0.0f) {
    Debug::Log("NavCrowd: maxAgentRadius must be > 0, using 1");
    maxAgentRadius = 1.0f;
  }
  auto impl = std::make_unique<NavCrowdImpl>();
  impl->mesh = &mesh;
  impl->maxAgentRadius = maxAgentRadius;
  impl->held.resize(static_cast<std::size_t>(maxAgents));
  impl->id = tov_crowd_create(mesh.Data().id, maxAgents, maxAgentRadius);
  if (!impl->id) {
    Debug::Log("NavCrowd: could not initialise the crowd");
    return nullptr;
  }
  return std::unique_ptr<NavCrowd>(new NavCrowd(std::move(impl)));
}

NavAgentHandle NavCrowd::AddAgent(glm::vec3 position, const NavAgentParams& params) {
  NavCrowdImpl& c = *impl_;
  NavAgentParams p = params;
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
  if (p.radius > c.maxAgentRadius) {
    Debug::Log("NavCrowd: agent radius " + std::to_string(p.radius) + " capped at " +
               std::to_string(c.maxAgentRadius));
  }
  const std::optional<NavSnap> at = Finite(position) ? c.Snap(position) : std::nullopt;
  if (!at) {
    Debug::Log("NavCrowd: no navmesh near (" + std::to_string(position.x) + ", " +
               std::to_string(position.y) + ", " + std::to_string(position.z) +
               "), agent not added");
    return {};
  }
  const float dp[3] = {std::min(p.radius, c.maxAgentRadius), p.height, p.acceleration};
  const int index = tov_crowd_add(c.id, &at->point.x, dp);
  if (index == -1) {
    Debug::Log("NavCrowd: crowd is full, agent not added");
    return {};
  }
  if (index < 0) {
    Debug::Log("NavCrowd: could not place the agent on the navmesh");
    return {};
  }
  const NavAgentHandle handle{c.nextId++};
  NavCrowdImpl::Agent& agent = c.agents[handle.value];
  agent.index = index;
  agent.params = p;
  c.Apply(agent);
  return handle;
}

bool NavCrowd::RemoveAgent(NavAgentHandle handle) {
  NavCrowdImpl::Agent* agent = impl_->Find(handle, "RemoveAgent");
  if (!agent) return false;
  tov_crowd_remove(impl_->id, agent->index);
  impl_->agents.erase(handle.value);
  return true;
}

bool NavCrowd::Contains(NavAgentHandle handle) const { return impl_->Find(handle) != nullptr; }
int NavCrowd::AgentCount() const { return static_cast<int>(impl_->agents.size()); }

bool NavCrowd::SetDestination(NavAgentHandle handle, glm::vec3 point) {
  NavCrowdImpl& c = *impl_;
  NavCrowdImpl::Agent* agent = c.Find(handle, "SetDestination");
  if (!agent || !Finite(point)) return false;
  // No log when nothing is near: a chase may ask for an unreachable spot every frame.
  const std::optional<NavSnap> target = c.Snap(point);
  if (!target) return false;
  agent->hasDestination = true;
  agent->destination = target->point;
  agent->destinationRef = target->ref;
  agent->arrived = false;
  c.Plan(*agent);
  c.Apply(*agent);
  return true;
}

bool NavCrowd::ResetPath(NavAgentHandle handle) {
  NavCrowdImpl::Agent* agent = impl_->Find(handle, "ResetPath");
  if (!agent) return false;
  tov_crowd_reset_target(impl_->id, agent->index);
  agent->hasDestination = false;
  agent->arrived = false;
  impl_->Apply(*agent);
  return true;
}

bool NavCrowd::Warp(NavAgentHandle handle, glm::vec3 point) {
  NavCrowdImpl& c = *impl_;
  NavCrowdImpl::Agent* agent = c.Find(handle, "Warp");
  if (!agent) return false;
  const std::optional<NavSnap> at = Finite(point) ? c.Snap(point) : std::nullopt;
  if (!at) {
    Debug::Log("NavCrowd: Warp found no navmesh near the point");
    return false;
  }
  tov_crowd_warp(c.id, agent->index, at->ref, &at->point.x);
  if (agent->hasDestination) {
    agent->arrived = false;
    c.Plan(*agent);
  } else {
    tov_crowd_reset_target(c.id, agent->index);
  }
  c.Apply(*agent);
  return true;
}

bool NavCrowd::SetSpeed(NavAgentHandle handle, float metresPerSecond) {
  NavCrowdImpl::Agent* agent = impl_->Find(handle, "SetSpeed");
  if (!agent) return false;
  if (!std::isfinite(metresPerSecond) || metresPerSecond < 0.0f) {
    Debug::Log("NavCrowd: SetSpeed " + std::to_string(metresPerSecond) + " refused");
    return false;
  }
  agent->params.speed = metresPerSecond;
  tov_crowd_cap_speed(impl_->id, agent->index, metresPerSecond);
  impl_->Apply(*agent);
  return true;
}

bool NavCrowd::SetAcceleration(NavAgentHandle handle, float metresPerSecondSq) {
  NavCrowdImpl::Agent* agent = impl_->Find(handle, "SetAcceleration");
  if (!agent) return false;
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
  agent->params.stoppingDistance = metres;
  return true;
}

bool NavCrowd::SetStopped(NavAgentHandle handle, bool stopped) {
  NavCrowdImpl::Agent* agent = impl_->Find(handle, "SetStopped");
  if (!agent) return false;
  agent->stopped = stopped;
  if (stopped) tov_crowd_stand(impl_->id, agent->index);
  impl_->Apply(*agent);
  return true;
}

NavAgentParams NavCrowd::Params(NavAgentHandle handle) const {
  const NavCrowdImpl::Agent* agent = impl_->Find(handle);
  return agent ? agent->params : NavAgentParams{};
}

bool NavCrowd::IsStopped(NavAgentHandle handle) const {
  const NavCrowdImpl::Agent* agent = impl_->Find(handle);
  return agent && agent->stopped;
}

void NavCrowd::Update(float dt) {
  if (!std::isfinite(dt) || dt <= 0.0f) return;
  const int steps = std::clamp(static_cast<int>(std::ceil(dt / kMaxStep)), 1, kMaxSteps);
  for (int i = 0; i < steps; ++i) impl_->Step(dt / static_cast<float>(steps));
}

glm::vec3 NavCrowd::Position(NavAgentHandle handle) const {
  const NavCrowdImpl::Agent* agent = impl_->Find(handle);
  return agent ? impl_->View(*agent).npos : glm::vec3(0.0f);
}

glm::vec3 NavCrowd::Velocity(NavAgentHandle handle) const {
  const NavCrowdImpl::Agent* agent = impl_->Find(handle);
  return agent ? impl_->View(*agent).vel : glm::vec3(0.0f);
}

std::optional<glm::vec3> NavCrowd::Destination(NavAgentHandle handle) const {
  const NavCrowdImpl::Agent* agent = impl_->Find(handle);
  if (!agent || !agent->hasDestination) return std::nullopt;
  return agent->destination;
}

NavAgentPath NavCrowd::PathState(NavAgentHandle handle) const {
  const NavCrowdImpl::Agent* agent = impl_->Find(handle);
  if (!agent || !agent->hasDestination) return NavAgentPath::None;
  const AgentView v = impl_->View(*agent);
  switch (v.targetState) {
    case DT_CROWDAGENT_TARGET_VALID:
      return v.partial ? NavAgentPath::Partial : NavAgentPath::Complete;
    case DT_CROWDAGENT_TARGET_FAILED: return NavAgentPath::Failed;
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
  if (!HasPath(handle)) return kNavNoDistance;
  const NavCrowdImpl::Agent& agent = *impl_->Find(handle);
  return tov_crowd_remaining(impl_->id, agent.index, agent.arrived ? 1 : 0);
}

}  // namespace tov
