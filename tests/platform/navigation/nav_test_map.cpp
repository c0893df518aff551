/*
 * Builds the shared test map twice over: as input for the mesh build and as plain boxes for the
 * tests' own distance checks. Both come from the same box functions, so the checks cannot drift
 * from what was built. The prop differs in form alone, being a triangle mesh in the input and a
 * box in the checks.
 */
#include "nav_test_map.h"

#include <cmath>

namespace tov::navtest {

namespace {

NavBox Box(glm::vec3 center, glm::vec3 half, float yaw = 0.0f) { return NavBox{center, half, yaw}; }

// The mesh prop, as a box for the checks and as a triangle mesh in the input.
NavBox PropBox() { return Box(kPropCenter + glm::vec3(0, 1.5f, 0), {2.5f, 1.5f, 2.5f}); }
NavBox StepBox() { return Box({4.0f, 0.15f, 6.0f}, {1.0f, 0.15f, 1.0f}); }

// Walls have centre height 1.5 and half height 1.5, so they stand on the floor and rise to 3 m.
// The long wall's parts cover x from -15 to -5, -5 to 8 and 10 to 15.
std::vector<NavBox> InputBoxes() {
  const float w = 0.2f;  // half wall thickness
  // Distance from the room's centre to the middle of a wall: 1.8 + 0.2 = 2.0. Each wall is r + w =
  // 2.2 long to either side, so the corners overlap and leave no gap.
  const float r = kRoomInnerHalf + w;
  const glm::vec3 c = kRoomCenter + glm::vec3(0, 1.5f, 0);
  return {
      // The wall with its doorway at x in [8, 10].
      Box({-10.0f, 1.5f, 0.0f}, {5.0f, 1.5f, w}),
      Box({1.5f, 1.5f, 0.0f}, {6.5f, 1.5f, w}),
      Box({12.5f, 1.5f, 0.0f}, {2.5f, 1.5f, w}),
      // The closed room.
      Box(c + glm::vec3(0, 0, -r), {r + w, 1.5f, w}),
      Box(c + glm::vec3(0, 0, r), {r + w, 1.5f, w}),
      Box(c + glm::vec3(-r, 0, 0), {w, 1.5f, r + w}),
      Box(c + glm::vec3(r, 0, 0), {w, 1.5f, r + w}),
      // Props.
      Box({kCrateTop.x, 0.5f, kCrateTop.z}, {1.0f, 0.5f, 1.0f}),
      StepBox(),
      TurnedBox(),
  };
}

}  // namespace

NavBox TurnedBox() { return Box({-1.0f, 1.0f, 9.0f}, {0.3f, 1.0f, 3.0f}, 30.0f); }

std::vector<NavBox> Solids() {
  std::vector<NavBox> solids = InputBoxes();
  solids.push_back(PropBox());
  return solids;
}

NavMeshBuildInput MakeInput() {
  NavMeshBuildInput input;
  input.floors.push_back(NavTriangleMesh::Quad({0, 0, 0}, 15.0f, 15.0f));
  input.obstacleBoxes = InputBoxes();
  input.obstacleMeshes.push_back(PropBox().ToMesh());
  return input;
}

// Height plays no part: a point above a solid counts as near it.
bool NearSolid(glm::vec3 p, float margin, bool countStep) {
  const NavBox step = StepBox();
  for (const NavBox& box : Solids()) {
    // The step is recognised by its centre. Exact float comparison works because both values come
    // from StepBox.
    if (!countStep && box.center == step.center) continue;
    if (box.FootprintContains({p.x, p.z}, margin)) return true;
  }
  return false;
}

bool SegmentNearSolid(glm::vec3 a, glm::vec3 b, float margin) {
  // A 10 m segment gives about 500 steps. The minimum of 1 keeps a zero-length segment from
  // dividing by zero below.
  const int samples = std::max(1, static_cast<int>(std::ceil(glm::distance(a, b) / 0.02f)));
  for (int i = 0; i <= samples; ++i) {
    if (NearSolid(glm::mix(a, b, static_cast<float>(i) / samples), margin)) return true;
  }
  return false;
}

}  // namespace tov::navtest
