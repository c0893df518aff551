#pragma once
// The player controller. For now it only carries the flag that holds the world still.
#include "platform/core/component.h"

namespace tov {

class PlayerMovement : public Behaviour {
 public:
  // True before a match starts and after it ends: the player ignores input, enemies take no
  // decisions and the clock reports no minutes. Written only by the game manager.
  inline static bool isGameEnded = false;
};

}  // namespace tov
