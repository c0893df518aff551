/*
 * Keeps an outfit's lock in the preferences store and mirrors it in isLocked, which decides
 * whether the price badge shows. Start and OnEnable refresh the mirror from the store; a purchase
 * clears both, updates the badge and then charges the wallet.
 */
#include "economy/player_outfit.h"

#include <nlohmann/json.hpp>

#include "economy/currency_manager.h"
#include "economy/pref_keys.h"
#include "platform/prefs/prefs.h"

namespace tov {

bool PlayerOutfit::Locked() const {
  return PrefKeys::GetBool(PrefKeys::OutfitLockKey(index), PrefKeys::kOutfitLockedDefault);
}

void PlayerOutfit::Locked(bool value) {
  PrefKeys::SetBool(PrefKeys::OutfitLockKey(index), value);
  Prefs::Save();
}

void PlayerOutfit::Start() {
  isLocked = Locked();
  ShowPriceTag();
}

// The same outfit sits in the selection and in the shop: a purchase in one shows in the
// other when it opens.
void PlayerOutfit::OnEnable() {
  isLocked = Locked();
  ShowPriceTag();
}

bool PlayerOutfit::UnlockOutfit() {
  CurrencyManager* wallet = CurrencyManager::Registered();
  if (!wallet) {
    Debug::Log("No wallet to pay for outfit " + std::to_string(index));
    return !Locked();
  }
  // The balance is tested here because DeductCoins does not test it. Locked() asks the store, not
  // the copy, so an outfit already bought through another button is not charged again. At a price
  // of 100, a balance of 100 is enough.
  if (wallet->Coins() >= outfitPrice && Locked()) {
    Locked(false);
    isLocked = false;
    ShowPriceTag();
    wallet->DeductCoins(outfitPrice, CurrencyType::Coin);
  }
  return !Locked();
}

void PlayerOutfit::ShowPriceTag() {
  if (priceTag) priceTag->SetActive(isLocked);
}

void PlayerOutfit::Report(nlohmann::json& fields) const {
  fields["isLocked"] = isLocked;
  fields["index"] = index;
  fields["outfitPrice"] = outfitPrice;
  fields["priceTag"] = priceTag ? nlohmann::json(PathOf(priceTag.get())) : nlohmann::json();
}

}  // namespace tov
