#pragma once
// A 30x30 m test map shared by the navigation tests:
//   - floor x, z in [-15, 15] at y = 0;
//   - a 3 m wall of boxes along z = 0 with a doorway at x in [8, 10];
//   - south of the wall (z < 0): a closed square room (walls all round, floor inside)
//     that nothing can enter, centred on (-9, -9);
//   - north of the wall: a 1 m high crate, a 0.3 m step, a long box turned 30 degrees and
//     a closed 5x5x3 m prop given as a triangle mesh.
#include <vector>

#include <glm/glm.hpp>

#include "platform/navigation/nav_types.h"

namespace tov::navtest {

inline constexpr glm::vec3 kRoomCenter{-9.0f, 0.0f, -9.0f};
inline constexpr float kRoomInnerHalf = 1.8f;  // the room's inside, wall to wall
inline constexpr glm::vec3 kCrateTop{-4.0f, 1.0f, 5.0f};
inline constexpr glm::vec3 kStepTop{4.0f, 0.3f, 6.0f};
inline constexpr glm::vec3 kPropCenter{-10.0f, 0.0f, 9.0f};

// The turned box: half (0.3, 1, 3), yaw 30 degrees, centre (-1, 1, 9).
NavBox TurnedBox();

// Every solid of the map as a box (the mesh prop too), for the checks in the tests.
std::vector<NavBox> Solids();

NavMeshBuildInput MakeInput();

// True if horizontal point p lies within `margin` of any solid's footprint, ignoring the
// low step (walkable) when `countStep` is false.
bool NearSolid(glm::vec3 p, float margin, bool countStep = false);

// True if the segment a-b passes within `margin` of a solid footprint (sampled every 2 cm).
bool SegmentNearSolid(glm::vec3 a, glm::vec3 b, float margin);

}  // namespace tov::navtest
