// NavCrowd's dtCrowd on the desktop: Detour's own, linked from librecast.
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourPathQueue.h>

#include <algorithm>

#include "platform/core/log.h"
#include "platform/navigation/nav_crowd_backend.h"
#include "platform/navigation/nav_mesh_data.h"

namespace tov {

namespace {

// dtCrowd gives each agent's corridor room for 256 polygons and wants fewer than that.
constexpr int kMaxCorridorPolys = 255;
// Sizes the stack buffers in Remaining: 64 corners take 192 floats and 64 flag bytes.
constexpr int kMaxRemainingCorners = 64;

// dtAllocCrowd takes memory from Detour's own allocator, so the crowd has to go back through
// dtFreeCrowd and not through delete.
struct DtCrowdDeleter {
  void operator()(dtCrowd* crowd) const { dtFreeCrowd(crowd); }
};

glm::vec3 ToVec(const float* v) { return {v[0], v[1], v[2]}; }

// Fields not set here stay zero, so an agent fresh from Add has no update flags until Apply sets
// them. Both ranges grow with the radius: 0.5 m gives a neighbour query range of 6 m and a path
// optimisation range of 15 m.
dtCrowdAgentParams ToParams(const NavCrowdSteering& s) {
  dtCrowdAgentParams p{};
  p.radius = s.radius;
  p.height = s.height;
  p.maxAcceleration = s.acceleration;
  p.maxSpeed = s.maxSpeed;
  p.collisionQueryRange = s.radius * 12.0f;
  p.pathOptimizationRange = s.radius * 30.0f;
  return p;
}

class DetourCrowd final : public NavCrowdBackend {
 public:
  // Borrowed, and read again for its filter on each search, so it has to outlive this object.
  const NavMesh* mesh = nullptr;
  std::unique_ptr<dtCrowd, DtCrowdDeleter> crowd;
  DtQueryPtr query;  // our own searches: planning, snapping, holding

  const dtQueryFilter& Filter() const { return mesh->Data().filter; }
  // Detour returns null for an index outside the crowd and the callers dereference the result
  // directly, so the slot must be one that Add returned.
  dtCrowdAgent* Dt(int slot) { return crowd->getEditableAgent(slot); }
  const dtCrowdAgent* Dt(int slot) const { return crowd->getAgent(slot); }

  std::optional<NavCrowdSnap> Snap(glm::vec3 point) const override {
    dtPolyRef ref = 0;
    const std::optional<glm::vec3> at =
        NearestOnMesh(*query, Filter(), point, kNavSnapHalfExtents, &ref);
    if (!at) return std::nullopt;
    return NavCrowdSnap{*at, ref};
  }

  int Add(glm::vec3 at, const NavCrowdSteering& steering) override {
    const dtCrowdAgentParams dp = ToParams(steering);
    const float pos[3] = {at.x, at.y, at.z};
    const int slot = crowd->addAgent(pos, &dp);
    if (slot < 0) return -1;
    // addAgent takes a slot even when it finds no polygon under the position and marks the agent
    // invalid, so the slot has to be released before the failure is reported.
    if (crowd->getAgent(slot)->state != DT_CROWDAGENT_STATE_WALKING) {
      crowd->removeAgent(slot);
      return -2;
    }
    return slot;
  }

  void Remove(int slot) override { crowd->removeAgent(slot); }

  void Apply(int slot, const NavCrowdSteering& steering) override {
    // updateAgentParameters replaces the whole parameter block, so every field that matters is
    // filled in again on each call.
    dtCrowdAgentParams p = ToParams(steering);
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION | DT_CROWD_OPTIMIZE_VIS |
                    DT_CROWD_OPTIMIZE_TOPO;
    // Without this flag dtCrowd uses the desired velocity as it is, with no sampling around
    // neighbours and walls. Separation stays on either way.
    if (steering.avoidObstacles) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    // Index 0 picks the avoidance settings and, on the next line, the query filter that Create
    // stored under 0.
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    crowd->updateAgentParameters(slot, &p);
  }

  void Stand(int slot) override {
    dtCrowdAgent* ag = Dt(slot);
    // dtCrowd accelerates vel towards nvel, and nvel is derived from dvel, so clearing vel alone
    // could let the agent set off again from a leftover.
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
    ag->desiredSpeed = 0.0f;
  }

  void Plan(int slot, const NavCrowdSnap& target) override {
    dtCrowdAgent* ag = Dt(slot);
    ag->targetRef = target.ref;
    dtVset(ag->targetPos, target.point.x, target.point.y, target.point.z);
    // No search of dtCrowd's own path queue is waited for: the result is written into the agent
    // below, before this call returns.
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0.0f;
    // The old corners belong to the previous path. View reports none until the next Update finds
    // new ones.
    ag->ncorners = 0;
    // The search starts at the polygon the corridor already has the agent on, so the new path
    // joins the agent's position without another snap.
    const dtPolyRef startRef = ag->corridor.getFirstPoly();
    dtPolyRef path[kMaxCorridorPolys];
    int count = 0;
    dtStatus status = DT_FAILURE;
    if (ag->state == DT_CROWDAGENT_STATE_WALKING && startRef) {
      status = query->findPath(startRef, target.ref, ag->npos, ag->targetPos, &Filter(), path,
                               &count, kMaxCorridorPolys);
    }
    // An agent that is not walking or has no polygon also ends here, because status starts as a
    // failure. The old corridor is left as it was.
    if (dtStatusFailed(status) || count == 0) {
      ag->targetState = DT_CROWDAGENT_TARGET_FAILED;
      ag->partial = false;
      return;
    }
    // A path cut off at 255 polygons still counts as a success without the partial flag, so the
    // last polygon is compared with the target as well.
    ag->partial = dtStatusDetail(status, DT_PARTIAL_RESULT) || path[count - 1] != target.ref;
    float end[3];
    dtVcopy(end, ag->targetPos);
    // The corridor's end must lie on its last polygon. targetPos keeps the real destination.
    if (ag->partial) query->closestPointOnPoly(path[count - 1], ag->targetPos, end, nullptr);
    ag->corridor.setCorridor(end, path, count);
    // Makes dtCrowd collect the nearby walls again for the new corridor.
    ag->boundary.reset();
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
  }

  void ResetTarget(int slot) override { crowd->resetMoveTarget(slot); }

  void Warp(int slot, const NavCrowdSnap& to) override {
    dtCrowdAgent* ag = Dt(slot);
    const float pos[3] = {to.point.x, to.point.y, to.point.z};
    // Shrinks the corridor to one polygon with its target at the agent itself, so an earlier
    // destination needs a new Plan afterwards.
    ag->corridor.reset(to.ref, pos);
    ag->boundary.reset();
    ag->partial = false;
    ag->topologyOptTime = 0.0f;
    ag->nneis = 0;
    ag->ncorners = 0;
    dtVcopy(ag->npos, pos);
    Stand(slot);
    // Plan only searches for a walking agent, so one that had become invalid can be planned for
    // again after a warp.
    ag->state = DT_CROWDAGENT_STATE_WALKING;
  }

  void CapSpeed(int slot, float speed) override {
    dtCrowdAgent* ag = Dt(slot);
    const float v = dtVlen(ag->vel);
    // The direction is kept: at 5 m/s with a cap of 3.5 the velocity is scaled by 0.7.
    if (v > speed && v > 0.0f) dtVscale(ag->vel, ag->vel, speed / v);
  }

  void Hold(int slot, glm::vec3 point) override {
    dtCrowdAgent* ag = Dt(slot);
    const float target[3] = {point.x, point.y, point.z};
    // Moving through the corridor keeps its first polygon in step with the position. The move
    // slides along the mesh and can end short of the point, so npos is read back from it.
    ag->corridor.movePosition(target, query.get(), &Filter());
    dtVcopy(ag->npos, ag->corridor.getPos());
  }

  void Update(float dt) override { crowd->update(dt, nullptr); }

  NavCrowdAgentView View(int slot) const override {
    const dtCrowdAgent* ag = Dt(slot);
    NavCrowdAgentView v;
    v.walking = ag->state == DT_CROWDAGENT_STATE_WALKING;
    v.targetState = ag->targetState;
    v.partial = ag->partial;
    v.cornerCount = std::min(ag->ncorners, 4);
    for (int i = 0; i < v.cornerCount; ++i) v.corners[i] = ToVec(&ag->cornerVerts[3 * i]);
    // Without the end flag, more corners follow beyond the ones copied here.
    v.lastCornerIsEnd =
        v.cornerCount > 0 && (ag->cornerFlags[v.cornerCount - 1] & DT_STRAIGHTPATH_END) != 0;
    v.position = ToVec(ag->npos);
    v.velocity = ToVec(ag->vel);
    v.radius = ag->params.radius;
    return v;
  }

  float Remaining(int slot, bool arrived) const override {
    const dtCrowdAgent* ag = Dt(slot);
    const dtPathCorridor& corridor = ag->corridor;
    if (arrived) return dtVdist(ag->npos, corridor.getTarget());
    float corners[kMaxRemainingCorners * 3];
    unsigned char flags[kMaxRemainingCorners];
    int count = 0;
    // Also fails for an empty corridor, which then reads as having no distance.
    if (dtStatusFailed(query->findStraightPath(ag->npos, corridor.getTarget(), corridor.getPath(),
                                               corridor.getPathCount(), corners, flags, nullptr,
                                               &count, kMaxRemainingCorners)) ||
        count == 0) {
      return kNavNoDistance;
    }
    // The first corner is the start itself, clamped to the first polygon, so this term is normally
    // about zero.
    float d = dtVdist(ag->npos, corners);
    for (int i = 1; i < count; ++i) d += dtVdist(&corners[3 * (i - 1)], &corners[3 * i]);
    // More corners than we asked for: the rest is at least the straight line.
    if (!(flags[count - 1] & DT_STRAIGHTPATH_END))
      d += dtVdist(&corners[3 * (count - 1)], corridor.getTarget());
    return d;
  }
};

}  // namespace

std::unique_ptr<NavCrowdBackend> NavCrowdBackend::Create(const NavMesh& mesh, int maxAgents,
                                                         float maxAgentRadius) {
  auto c = std::make_unique<DetourCrowd>();
  c->mesh = &mesh;
  c->crowd.reset(dtAllocCrowd());
  dtNavMesh* navMesh = mesh.Data().mesh.get();  // dtCrowd only reads it
  if (!c->crowd || !c->crowd->init(maxAgents, maxAgentRadius, navMesh)) {
    Debug::Log("NavCrowd: could not initialise the crowd");
    return nullptr;
  }
  c->query = MakeNavQuery(*navMesh);
  // MakeNavQuery has already logged the failure.
  if (!c->query) return nullptr;
  *c->crowd->getEditableFilter(0) = mesh.Data().filter;
  // Starts from a copy of the current settings so that the fields not changed below keep Detour's
  // values.
  dtObstacleAvoidanceParams avoidance = *c->crowd->getObstacleAvoidanceParams(0);
  // Medium quality: plenty for a handful of guards, at a fraction of the default cost.
  avoidance.velBias = 0.5f;
  avoidance.adaptiveDivs = 5;
  avoidance.adaptiveRings = 2;
  avoidance.adaptiveDepth = 2;
  c->crowd->setObstacleAvoidanceParams(0, &avoidance);
  return c;
}

}  // namespace tov
