#pragma once
// A priced outfit in the shop: sits on the outfit's button, keeps its own saved locked flag
// and shows its price badge while the outfit is locked. Buying is permanent.
#include "platform/core/engine.h"

namespace tov {

class PlayerOutfit : public Behaviour {
 public:
  bool isLocked = true;  // copy of Locked, refreshed at start and when bought
  int index = 0;         // the outfit index; also the button's position among its siblings
  int outfitPrice = 0;   // coins
  Ref<GameObject> priceTag;

  // "Outfit_IsLocked_<index>", locked when absent. Writing saves the store at once.
  bool Locked() const;
  void Locked(bool value);

  // Buys the outfit when it is locked and the wallet holds at least the price. True when
  // the outfit is unlocked after the call, bought now or earlier.
  bool UnlockOutfit();

  void Start() override;
  void OnEnable() override;

  const char* ReportName() const override { return "PlayerOutfit"; }
  void Report(nlohmann::json& fields) const override;

 private:
  void ShowPriceTag();
};

}  // namespace tov
