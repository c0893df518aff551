#pragma once
// An ordered list of points in the world: an enemy's patrol route, the spots where coins
// or diamonds may appear. Positions are stored in world space and used as they are;
// moving the group's object does not move them.
#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace tov {

struct Waypoint {
  glm::vec3 position{0.0f};
};

class WaypointGroup : public Behaviour {
 public:
  std::vector<Waypoint> waypoints;
  bool looped = true;  // a route that goes back to the first point after the last

  int Count() const { return static_cast<int>(waypoints.size()); }
  // The position of waypoint `index`; an index out of range is logged and the group's own
  // position is returned instead.
  glm::vec3 PositionAt(int index) const;
};

}  // namespace tov
