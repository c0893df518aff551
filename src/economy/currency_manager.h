#pragma once
// The wallet: the coin and diamond balances in the preferences store, shown on two labels.
// A payment counts up on its label, one step per frame, while an icon flips through its
// frames and the label punches; deductions happen at once. One wallet lives for the whole
// run; the copy a newly loaded scene brings hands its labels and icons to it and removes
// itself, so the surviving wallet always drives the labels of the loaded scene.
//
// Payments are durable from the moment they are made: the part not yet counted up is kept
// in the store beside the balance and moves into it step by step, in the same save. A run
// killed in the middle of a count-up leaves the rest there, and the next wallet pays it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "match/enums.h"
#include "platform/core/engine.h"
#include "platform/render/image.h"

namespace tov::ui {
class Image;
class Text;
}  // namespace tov::ui

namespace tov {

using Sprite = std::shared_ptr<const tov::Image>;

class CurrencyManager : public Behaviour {
 public:
  Ref<ui::Text> coinText;
  Ref<ui::Text> diamondText;
  inline static Ref<CurrencyManager> instance;
  // The registered wallet; when none is, the first one found in the loaded scenes, which
  // is then registered. Null when there is no wallet at all.
  static CurrencyManager* Registered();
  std::string coinsKey = "Tovrane_Coins";
  std::string diamondsKey = "Tovrane_Diamonds";
  std::vector<Sprite> coinSprites;  // frame 0 is the resting frame
  Ref<ui::Image> coinImage;
  int coinCounter = 0;  // the next coin frame to show
  std::vector<Sprite> diamondSprites;
  Ref<ui::Image> diamondImage;
  int diamondCounter = 0;

  // The parts of payments not yet counted up, beside each balance.
  static constexpr std::string_view kUnpaidCoinsKey = "Tovrane_Coins_Unpaid";
  static constexpr std::string_view kUnpaidDiamondsKey = "Tovrane_Diamonds_Unpaid";

  // Step sizes of a count-up: amounts of 100 and more go five at a time, 1000 and more
  // fifty at a time.
  static constexpr int kFiveStepFrom = 100;
  static constexpr int kFiftyStepFrom = 1000;
  static constexpr float kPunchAmount = 0.25f;
  static constexpr float kPunchSeconds = 0.5f;
  static constexpr float kDiamondFrameSeconds = 0.1f;  // game time

  // Balances, read from the store at every call (200 and 20 on a first run).
  int Coins() const;
  int Diamonds() const;

  // Start a count-up and return at once; the whole amount is owed from this call on.
  // An amount of 0 or less pays nothing.
  void AddCoins(int amount);
  void AddDiamonds(int amount);
  // Takes `amount` off the coin balance at once, with no check: it may go below zero.
  void DeductCoins(int amount, CurrencyType currencyType);

  // Takes over the labels, icons and frames of `other` (a scene's own copy of the wallet)
  // and shows the balances on them.
  void Rebind(const CurrencyManager& other);

  void Awake() override;
  void Start() override;

  const char* ReportName() const override { return "CurrencyManager"; }
  void Report(nlohmann::json& fields) const override;

  // Steps and step size of a count-up of `amount`; the remainder of the division rides on
  // the last step, so the steps add up to the whole amount.
  struct Steps {
    int count = 0;
    int size = 1;
    int remainder = 0;
  };
  static Steps StepsFor(int amount);

 private:
  struct Currency;
  Currency CoinSide();
  Currency DiamondSide();

  void Coins(int value);
  void Diamonds(int value);
  void Pay(Currency side, int amount);
  // Moves whatever an earlier run left unpaid into the balances.
  void SettleUnpaid();
  Routine UpdateCoinText(int coins);
  Routine UpdateDiamondText(int diamonds);
  Routine CountUp(Currency side, int amount);
  Routine FlipCoin();
  Routine FlipDiamond();
};

}  // namespace tov
