#pragma once
// An enemy's vision. For now it only carries the process-wide close distance.
#include "platform/core/component.h"

namespace tov {

class EnemyFieldOfView : public Behaviour {
 public:
  // World units: a player already seen stays sensed while closer than this. The match
  // set-up writes 4, 5 or 6 by difficulty.
  inline static float maxDistance = 5.0f;
};

}  // namespace tov
