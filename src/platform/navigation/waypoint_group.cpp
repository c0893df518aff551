/*
 * Looks up a waypoint by index. A bad index, negative ones included, is logged and yields the
 * group's own position, or the origin when there is no game object.
 */
#include "platform/navigation/waypoint_group.h"

#include <string>

#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace tov {

glm::vec3 WaypointGroup::PositionAt(int index) const {
  if (index >= 0 && index < Count()) return waypoints[static_cast<std::size_t>(index)].position;
  Debug::Log("WaypointGroup '" + (gameObject() ? gameObject()->name : std::string()) +
             "': no waypoint " + std::to_string(index) + " of " + std::to_string(Count()));
  return gameObject() ? transform()->position() : glm::vec3(0.0f);
}

}  // namespace tov
