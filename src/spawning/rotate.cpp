/*
 * Keeps its own copy of the angles, advances y by frame time and writes all three back each
 * update.
 */
#include "spawning/rotate.h"

#include <nlohmann/json.hpp>

namespace tov {

void Rotate::Start() { angle = transform()->eulerAngles(); }

void Rotate::Update() {
  angle.y += kDegreesPerSecond * Time::deltaTime;
  transform()->eulerAngles(angle);
}

void Rotate::Report(nlohmann::json& fields) const { fields["angle"] = {angle.x, angle.y, angle.z}; }

}  // namespace tov
