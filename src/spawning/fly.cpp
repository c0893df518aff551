/*
 * Shifts its object by one fixed step on each update.
 */
#include "spawning/fly.h"

namespace tov {

void fly::Update() { transform()->Translate({0.0f, 0.0f, -kStepPerFrame}); }

}  // namespace tov
