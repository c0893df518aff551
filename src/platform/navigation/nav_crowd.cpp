#include "platform/navigation/nav_crowd.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourPathQueue.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/navigation/nav_mesh_data.h"

namespace tov {

namespace {

constexpr float kMaxStep = 1.0f / 30.0f;  // seconds per crowd step
constexpr int kMaxSteps = 8;
// dtCrowd gives each agent's corridor room for 256 polygons and wants fewer than that.
constexpr int kMaxCorridorPolys = 255;
constexpr int kMaxRemainingCorners = 64;
constexpr int kMaxAgentsLimit = 4096;

struct DtCrowdDeleter {
  void operator()(dtCrowd* crowd) const { dtFreeCrowd(crowd); }
};

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
glm::vec3 ToVec(const float* v) { return {v[0], v[1], v[2]}; }

}  // namespace

struct NavCrowdImpl {
  struct Agent {
    int index = -1;  // dtCrowd slot
    NavAgentParams params;
    bool stopped = false;
    bool hasDestination = false;
    glm::vec3 destination{0.0f};
    dtPolyRef destinationRef = 0;
    bool arrived = false;
    bool finalApproach = false;     // the end is in sight and close
    float appliedMaxSpeed = -1.0f;  // what dtCrowd was last told
    bool appliedFinalApproach = false;
  };

  const NavMesh* mesh = nullptr;
  std::unique_ptr<dtCrowd, DtCrowdDeleter> crowd;
  DtQueryPtr query;  // our own searches: planning, snapping, holding
  float maxAgentRadius = 1.0f;
  std::uint32_t nextId = 1;
  std::unordered_map<std::uint32_t, Agent> agents;
  std::vector<glm::vec3> held;  // per dtCrowd slot, reused every step

  const dtQueryFilter& Filter() const { return mesh->Data().filter; }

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

  dtCrowdAgent* Dt(const Agent& agent) { return crowd->getEditableAgent(agent.index); }
  const dtCrowdAgent* Dt(const Agent& agent) const { return crowd->getAgent(agent.index); }

  bool IsHeld(const Agent& agent) const {
    const dtCrowdAgent* ag = Dt(agent);
    return agent.stopped || agent.params.speed <= 0.0f || agent.arrived || !agent.hasDestination ||
           ag->targetState == DT_CROWDAGENT_TARGET_FAILED;
  }

  // Pushes our settings into dtCrowd; a held agent gets no speed at all.
  void Apply(Agent& agent) {
    const float radius = std::min(agent.params.radius, maxAgentRadius);
    dtCrowdAgentParams p{};
    p.radius = radius;
    p.height = agent.params.height;
    p.maxAcceleration = agent.params.acceleration;
    p.maxSpeed = IsHeld(agent) ? 0.0f : agent.params.speed;
    p.collisionQueryRange = radius * 12.0f;
    p.pathOptimizationRange = radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION | DT_CROWD_OPTIMIZE_VIS |
                    DT_CROWD_OPTIMIZE_TOPO;
    // Avoidance also keeps clear of the mesh's edges, and an end on an edge (a partial
    // path, a destination snapped out of a wall) would then never be reached: the last
    // stretch is walked straight.
    if (!agent.finalApproach) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    crowd->updateAgentParameters(agent.index, &p);
    agent.appliedMaxSpeed = p.maxSpeed;
    agent.appliedFinalApproach = agent.finalApproach;
  }

  void Stand(dtCrowdAgent* ag) {
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
    ag->desiredSpeed = 0.0f;
  }

  // Plans the whole path to the agent's destination now, the way dtCrowd would once its
  // request finished, so that a destination set every frame (a chase) never leaves the
  // agent on a half-searched path.
  void Plan(Agent& agent) {
    dtCrowdAgent* ag = Dt(agent);
    ag->targetRef = agent.destinationRef;
    dtVset(ag->targetPos, agent.destination.x, agent.destination.y, agent.destination.z);
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0.0f;
    ag->ncorners = 0;
    const dtPolyRef startRef = ag->corridor.getFirstPoly();
    dtPolyRef path[kMaxCorridorPolys];
    int count = 0;
    dtStatus status = DT_FAILURE;
    if (ag->state == DT_CROWDAGENT_STATE_WALKING && startRef) {
      status = query->findPath(startRef, agent.destinationRef, ag->npos, ag->targetPos, &Filter(),
                               path, &count, kMaxCorridorPolys);
    }
    if (dtStatusFailed(status) || count == 0) {
      ag->targetState = DT_CROWDAGENT_TARGET_FAILED;
      ag->partial = false;
      return;
    }
    ag->partial =
        dtStatusDetail(status, DT_PARTIAL_RESULT) || path[count - 1] != agent.destinationRef;
    float end[3];
    dtVcopy(end, ag->targetPos);
    if (ag->partial) query->closestPointOnPoly(path[count - 1], ag->targetPos, end, nullptr);
    ag->corridor.setCorridor(end, path, count);
    ag->boundary.reset();
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
  }

  // Horizontal distance along the first corners to the end of the path, or -1 if the end
  // is not among them. Heights are left out: they only carry the mesh's height noise.
  static float CornerDistanceToEnd(const dtCrowdAgent& ag) {
    if (ag.ncorners == 0 || !(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) return -1.0f;
    float d = dtVdist2D(ag.npos, &ag.cornerVerts[0]);
    for (int i = 1; i < ag.ncorners; ++i)
      d += dtVdist2D(&ag.cornerVerts[3 * (i - 1)], &ag.cornerVerts[3 * i]);
    return d;
  }

  void Step(float dt) {
    held.resize(static_cast<std::size_t>(crowd->getAgentCount()));
    for (auto& [id, agent] : agents) {
      dtCrowdAgent* ag = Dt(agent);
      const bool isHeld = IsHeld(agent);
      const float toEnd = CornerDistanceToEnd(*ag);
      agent.finalApproach = ag->ncorners == 1 && toEnd >= 0.0f && toEnd < 2.0f * ag->params.radius;
      if ((isHeld ? 0.0f : agent.params.speed) != agent.appliedMaxSpeed ||
          agent.finalApproach != agent.appliedFinalApproach) {
        Apply(agent);
      }
      if (isHeld) {
        Stand(ag);
        held[static_cast<std::size_t>(agent.index)] = ToVec(ag->npos);
      }
    }
    crowd->update(dt, nullptr);
    for (auto& [id, agent] : agents) {
      dtCrowdAgent* ag = Dt(agent);
      if (ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
      if (IsHeld(agent)) {
        // Others may have pushed it while resolving overlaps: put it back.
        const glm::vec3 at = held[static_cast<std::size_t>(agent.index)];
        if (glm::distance(ToVec(ag->npos), at) > 1e-6f) {
          const float target[3] = {at.x, at.y, at.z};
          ag->corridor.movePosition(target, query.get(), &Filter());
          dtVcopy(ag->npos, ag->corridor.getPos());
        }
        Stand(ag);
        continue;
      }
      if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) continue;
      const float toEnd = CornerDistanceToEnd(*ag);
      if (toEnd >= 0.0f && toEnd <= std::max(agent.params.stoppingDistance, kNavArriveEpsilon)) {
        agent.arrived = true;
        Stand(ag);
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
  impl->crowd.reset(dtAllocCrowd());
  dtNavMesh* navMesh = mesh.Data().mesh.get();  // dtCrowd only reads it
  if (!impl->crowd || !impl->crowd->init(maxAgents, maxAgentRadius, navMesh)) {
    Debug::Log("NavCrowd: could not initialise the crowd");
    return nullptr;
  }
  impl->query = MakeNavQuery(*navMesh);
  if (!impl->query) return nullptr;
  *impl->crowd->getEditableFilter(0) = mesh.Data().filter;
  dtObstacleAvoidanceParams avoidance = *impl->crowd->getObstacleAvoidanceParams(0);
  // Medium quality: plenty for a handful of guards, at a fraction of the default cost.
  avoidance.velBias = 0.5f;
  avoidance.adaptiveDivs = 5;
  avoidance.adaptiveRings = 2;
  avoidance.adaptiveDepth = 2;
  impl->crowd->setObstacleAvoidanceParams(0, &avoidance);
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
  dtPolyRef ref = 0;
  const std::optional<glm::vec3> at =
      Finite(position) ? NearestOnMesh(*c.query, c.Filter(), position, kNavSnapHalfExtents, &ref)
                       : std::nullopt;
  if (!at) {
    Debug::Log("NavCrowd: no navmesh near (" + std::to_string(position.x) + ", " +
               std::to_string(position.y) + ", " + std::to_string(position.z) +
               "), agent not added");
    return {};
  }
  dtCrowdAgentParams dp{};
  dp.radius = std::min(p.radius, c.maxAgentRadius);
  dp.height = p.height;
  dp.maxAcceleration = p.acceleration;
  dp.collisionQueryRange = dp.radius * 12.0f;
  dp.pathOptimizationRange = dp.radius * 30.0f;
  const float pos[3] = {at->x, at->y, at->z};
  const int index = c.crowd->addAgent(pos, &dp);
  if (index < 0) {
    Debug::Log("NavCrowd: crowd is full, agent not added");
    return {};
  }
  if (c.crowd->getAgent(index)->state != DT_CROWDAGENT_STATE_WALKING) {
    c.crowd->removeAgent(index);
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
  impl_->crowd->removeAgent(agent->index);
  impl_->agents.erase(handle.value);
  return true;
}

bool NavCrowd::Contains(NavAgentHandle handle) const { return impl_->Find(handle) != nullptr; }
int NavCrowd::AgentCount() const { return static_cast<int>(impl_->agents.size()); }

bool NavCrowd::SetDestination(NavAgentHandle handle, glm::vec3 point) {
  NavCrowdImpl& c = *impl_;
  NavCrowdImpl::Agent* agent = c.Find(handle, "SetDestination");
  if (!agent || !Finite(point)) return false;
  dtPolyRef ref = 0;
  // No log when nothing is near: a chase may ask for an unreachable spot every frame.
  const std::optional<glm::vec3> target =
      NearestOnMesh(*c.query, c.Filter(), point, kNavSnapHalfExtents, &ref);
  if (!target) return false;
  agent->hasDestination = true;
  agent->destination = *target;
  agent->destinationRef = ref;
  agent->arrived = false;
  c.Plan(*agent);
  c.Apply(*agent);
  return true;
}

bool NavCrowd::ResetPath(NavAgentHandle handle) {
  NavCrowdImpl::Agent* agent = impl_->Find(handle, "ResetPath");
  if (!agent) return false;
  impl_->crowd->resetMoveTarget(agent->index);
  agent->hasDestination = false;
  agent->arrived = false;
  impl_->Apply(*agent);
  return true;
}

bool NavCrowd::Warp(NavAgentHandle handle, glm::vec3 point) {
  NavCrowdImpl& c = *impl_;
  NavCrowdImpl::Agent* agent = c.Find(handle, "Warp");
  if (!agent) return false;
  dtPolyRef ref = 0;
  const std::optional<glm::vec3> at =
      Finite(point) ? NearestOnMesh(*c.query, c.Filter(), point, kNavSnapHalfExtents, &ref)
                    : std::nullopt;
  if (!at) {
    Debug::Log("NavCrowd: Warp found no navmesh near the point");
    return false;
  }
  dtCrowdAgent* ag = c.Dt(*agent);
  const float pos[3] = {at->x, at->y, at->z};
  ag->corridor.reset(ref, pos);
  ag->boundary.reset();
  ag->partial = false;
  ag->topologyOptTime = 0.0f;
  ag->nneis = 0;
  ag->ncorners = 0;
  dtVcopy(ag->npos, pos);
  c.Stand(ag);
  ag->state = DT_CROWDAGENT_STATE_WALKING;
  if (agent->hasDestination) {
    agent->arrived = false;
    c.Plan(*agent);
  } else {
    c.crowd->resetMoveTarget(agent->index);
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
  // A slower speed takes effect at once rather than through the deceleration.
  dtCrowdAgent* ag = impl_->Dt(*agent);
  const float v = dtVlen(ag->vel);
  if (v > metresPerSecond && v > 0.0f) dtVscale(ag->vel, ag->vel, metresPerSecond / v);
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
  if (stopped) impl_->Stand(impl_->Dt(*agent));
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
  return agent ? ToVec(impl_->Dt(*agent)->npos) : glm::vec3(0.0f);
}

glm::vec3 NavCrowd::Velocity(NavAgentHandle handle) const {
  const NavCrowdImpl::Agent* agent = impl_->Find(handle);
  return agent ? ToVec(impl_->Dt(*agent)->vel) : glm::vec3(0.0f);
}

std::optional<glm::vec3> NavCrowd::Destination(NavAgentHandle handle) const {
  const NavCrowdImpl::Agent* agent = impl_->Find(handle);
  if (!agent || !agent->hasDestination) return std::nullopt;
  return agent->destination;
}

NavAgentPath NavCrowd::PathState(NavAgentHandle handle) const {
  const NavCrowdImpl::Agent* agent = impl_->Find(handle);
  if (!agent || !agent->hasDestination) return NavAgentPath::None;
  const dtCrowdAgent* ag = impl_->Dt(*agent);
  switch (ag->targetState) {
    case DT_CROWDAGENT_TARGET_VALID:
      return ag->partial ? NavAgentPath::Partial : NavAgentPath::Complete;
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
  const dtCrowdAgent* ag = impl_->Dt(agent);
  const dtPathCorridor& corridor = ag->corridor;
  if (agent.arrived) return dtVdist(ag->npos, corridor.getTarget());
  float corners[kMaxRemainingCorners * 3];
  unsigned char flags[kMaxRemainingCorners];
  int count = 0;
  if (dtStatusFailed(impl_->query->findStraightPath(
          ag->npos, corridor.getTarget(), corridor.getPath(), corridor.getPathCount(), corners,
          flags, nullptr, &count, kMaxRemainingCorners)) ||
      count == 0) {
    return kNavNoDistance;
  }
  float d = dtVdist(ag->npos, corners);
  for (int i = 1; i < count; ++i) d += dtVdist(&corners[3 * (i - 1)], &corners[3 * i]);
  // More corners than we asked for: the rest is at least the straight line.
  if (!(flags[count - 1] & DT_STRAIGHTPATH_END))
    d += dtVdist(&corners[3 * (count - 1)], corridor.getTarget());
  return d;
}

}  // namespace tov
