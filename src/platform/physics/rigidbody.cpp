/*
 * Enabling or disabling the component notifies the shared physics system that the moving bodies
 * changed.
 */
#include "platform/physics/rigidbody.h"

#include "platform/physics/physics_system.h"

namespace tov {

void Rigidbody::OnEnable() { PhysicsSystem::Get().MovingBodiesChanged(); }

void Rigidbody::OnDisable() { PhysicsSystem::Get().MovingBodiesChanged(); }

}  // namespace tov
