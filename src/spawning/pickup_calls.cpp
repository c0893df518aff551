/*
 * Forwards the effects of a pickup to the sound, wallet and match services, looking each one up at
 * the moment of the call, so no pointer is kept between calls. A missing wallet is logged, while a
 * missing sound service or match is passed over without a message.
 */
#include "spawning/pickup_calls.h"

#include "economy/currency_manager.h"
#include "match/game_manager.h"

namespace tov::pickups {

void PlayCue(SoundManager::SoundType cue) {
  if (SoundManager::instance) SoundManager::instance->PlaySound(cue);
}

void PayCoin() {
  if (CurrencyManager* wallet = CurrencyManager::Registered())
    wallet->AddCoins(1);
  else
    Debug::Log("A coin was collected with no wallet to pay");
}

void PayDiamond() {
  if (CurrencyManager* wallet = CurrencyManager::Registered())
    wallet->AddDiamonds(1);
  else
    Debug::Log("A diamond was collected with no wallet to pay");
}

void AdvanceCoinsObjective() {
  if (GameManager::instance) GameManager::instance->UpdateCoinsObjective();
}

void AdvanceDiamondsObjective() {
  if (GameManager::instance) GameManager::instance->UpdateDiamondsObjective();
}

}  // namespace tov::pickups
