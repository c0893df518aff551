#pragma once
// What every pickup and the reward box reach when collected: the cue, the wallet, the
// match objectives. Each one goes quietly when its service is missing, so a scene without
// a sound service or a match still plays.
#include "frontend/sound_manager.h"

namespace tov::pickups {

void PlayCue(SoundManager::SoundType cue);
// Credits through the registered wallet (found and registered first when none is).
void PayCoin();
void PayDiamond();
void AdvanceCoinsObjective();
void AdvanceDiamondsObjective();

}  // namespace tov::pickups
