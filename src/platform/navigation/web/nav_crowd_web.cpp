// NavCrowd's dtCrowd on the web: the recast-navigation module's, through
// recast_bridge.js; one bridge call for each step NavCrowd asks for.
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>

#include "platform/core/log.h"
#include "platform/navigation/nav_crowd_backend.h"
#include "platform/navigation/web/nav_web.h"

namespace tov {

namespace {

// Holds no agent state of its own: each slot number comes from the bridge's add call and goes back
// with every later call. Points and settings cross over as pointers to consecutive floats, so the
// order in each array is part of the contract with the bridge.
class WebCrowd final : public NavCrowdBackend {
 public:
  // Not owned; Snap reads it, so the mesh must outlive the crowd.
  const NavMesh* mesh = nullptr;
  int id = 0;  // the bridge's number for the crowd

  ~WebCrowd() override {
    // The id stays 0 when creation failed, and then there is nothing to destroy.
    if (id) tov_crowd_destroy(id);
  }

  std::optional<NavCrowdSnap> Snap(glm::vec3 point) const override {
    // Uses the same box as path queries do, so a target that snaps here also snaps there.
    const std::optional<NavSnap> at = NavNearest(mesh->Data(), point, kNavSnapHalfExtents);
    if (!at) return std::nullopt;
    return NavCrowdSnap{at->point, at->ref};
  }

  int Add(glm::vec3 at, const NavCrowdSteering& s) override {
    const float params[3] = {s.radius, s.height, s.acceleration};
    return tov_crowd_add(id, &at.x, params);
  }

  void Remove(int slot) override { tov_crowd_remove(id, slot); }

  void Apply(int slot, const NavCrowdSteering& s) override {
    const float params[5] = {s.radius, s.height, s.acceleration, s.maxSpeed, 2.0f};
    int flags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION | DT_CROWD_OPTIMIZE_VIS |
                DT_CROWD_OPTIMIZE_TOPO;
    // Avoidance is the one behaviour an agent can switch off; the other four flags are set for
    // every agent.
    if (s.avoidObstacles) flags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    tov_crowd_apply(id, slot, params, flags);
  }

  void Stand(int slot) override { tov_crowd_stand(id, slot); }
  void Plan(int slot, const NavCrowdSnap& target) override {
    tov_crowd_plan(id, slot, target.ref, &target.point.x);
  }
  void ResetTarget(int slot) override { tov_crowd_reset_target(id, slot); }
  void Warp(int slot, const NavCrowdSnap& to) override {
    tov_crowd_warp(id, slot, to.ref, &to.point.x);
  }
  void CapSpeed(int slot, float speed) override { tov_crowd_cap_speed(id, slot, speed); }
  void Hold(int slot, glm::vec3 point) override { tov_crowd_hold(id, slot, &point.x); }
  void Update(float dt) override { tov_crowd_update(id, dt); }

  NavCrowdAgentView View(int slot) const override {
    // state, target state, partial, corner count, position, velocity, radius, then up to
    // four corners as x, y, z, flags.
    float out[11 + 4 * 4];
    // The bridge fills the whole array with floats, so states and counts are cast back to int
    // below.
    tov_crowd_agent(id, slot, out);
    NavCrowdAgentView v;
    v.walking = static_cast<int>(out[0]) == DT_CROWDAGENT_STATE_WALKING;
    v.targetState = static_cast<int>(out[1]);
    v.partial = out[2] != 0.0f;
    // The array has room for four corners, so a higher count must not drive the loop past its end.
    v.cornerCount = std::min(static_cast<int>(out[3]), 4);
    v.position = {out[4], out[5], out[6]};
    v.velocity = {out[7], out[8], out[9]};
    v.radius = out[10];
    for (int i = 0; i < v.cornerCount; ++i) {
      // Each corner takes four floats from index 11 on: corner 1 starts at 15 and its flags are at
      // 18.
      v.corners[i] = {out[11 + 4 * i], out[12 + 4 * i], out[13 + 4 * i]};
    }
    // Only the last corner's flags matter. With 2 corners this reads out[18]; the count is tested
    // first, as 0 corners would read a velocity or radius field instead.
    v.lastCornerIsEnd = v.cornerCount > 0 &&
                        (static_cast<int>(out[14 + 4 * (v.cornerCount - 1)]) & DT_STRAIGHTPATH_END);
    return v;
  }

  float Remaining(int slot, bool arrived) const override {
    return tov_crowd_remaining(id, slot, arrived ? 1 : 0);
  }
};

}  // namespace

std::unique_ptr<NavCrowdBackend> NavCrowdBackend::Create(const NavMesh& mesh, int maxAgents,
                                                         float maxAgentRadius) {
  auto c = std::make_unique<WebCrowd>();
  c->mesh = &mesh;
  c->id = tov_crowd_create(mesh.Data().id, maxAgents, maxAgentRadius);
  // Returning null destroys the half-made object, whose destructor skips the bridge because its id
  // is 0.
  if (!c->id) {
    Debug::Log("NavCrowd: could not initialise the crowd");
    return nullptr;
  }
  return c;
}

}  // namespace tov
