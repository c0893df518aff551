/*
 * Keeps the coin and diamond balances in Prefs and pays additions out in steps, one per frame,
 * while the icon flips. What a count-up still owes is stored beside the balance, so a run cut
 * short is settled when the next run's first wallet wakes. One coroutine, CountUp, serves both
 * currencies through a table of member pointers. A single registered instance does all this; later
 * copies only pass their labels and icons to it.
 */
#include "economy/currency_manager.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/prefs/prefs.h"
#include "platform/tween/tween.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace tov {

namespace {

// The balances are plain 32-bit integers; a sum past their range stops at the edge
// instead of wrapping to the other sign.
int Sum(int a, int b) {
  // Widened before adding, so the sum itself cannot overflow: 2147483647 + 1 becomes 2147483648
  // and is then clamped back to 2147483647.
  const std::int64_t sum = std::int64_t{a} + b;
  return static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

void ShowFrame(const Ref<ui::Image>& image, const std::vector<Sprite>& sprites, int index) {
  // The range check also covers an empty sprite set, where even index 0 is skipped and the icon
  // keeps what it has.
  if (!image || index < 0 || index >= static_cast<int>(sprites.size())) return;
  image->sprite = sprites[static_cast<std::size_t>(index)];
}

void ShowNumber(const Ref<ui::Text>& label, int value) {
  if (label) label->text = std::to_string(value);
}

nlohmann::json PathOrNull(const Component* component) {
  return component ? nlohmann::json(PathOf(component->gameObject())) : nlohmann::json(nullptr);
}

}  // namespace

// One side of the wallet: what a count-up of that currency reads and writes.
struct CurrencyManager::Currency {
  int (CurrencyManager::*get)() const;
  // The setter also updates the label and saves, so whatever must share that save has to be
  // written before the call.
  void (CurrencyManager::*set)(int);
  std::string_view unpaidKey;
  Ref<ui::Text> CurrencyManager::*text;
  Ref<ui::Image> CurrencyManager::*image;
  std::vector<Sprite> CurrencyManager::*sprites;
  // The name the flip is started under, and the only handle by which CountUp stops it.
  const char* flipName;
  Routine (CurrencyManager::*flip)();
};

CurrencyManager::Currency CurrencyManager::CoinSide() {
  // Coins is overloaded; the type of each field picks the getter for the first entry and the
  // setter for the second.
  return {&CurrencyManager::Coins,
          &CurrencyManager::Coins,
          kUnpaidCoinsKey,
          &CurrencyManager::coinText,
          &CurrencyManager::coinImage,
          &CurrencyManager::coinSprites,
          "FlipCoin",
          &CurrencyManager::FlipCoin};
}

CurrencyManager::Currency CurrencyManager::DiamondSide() {
  return {&CurrencyManager::Diamonds,
          &CurrencyManager::Diamonds,
          kUnpaidDiamondsKey,
          &CurrencyManager::diamondText,
          &CurrencyManager::diamondImage,
          &CurrencyManager::diamondSprites,
          "FlipDiamond",
          &CurrencyManager::FlipDiamond};
}

int CurrencyManager::Coins() const {
  Debug::Log(" coins get");
  // Rebind and Report read the store directly with the same default of 200, so the three must
  // change together.
  return Prefs::GetInt(coinsKey, 200);
}

void CurrencyManager::Coins(int value) {
  Debug::Log(" coins set");
  Prefs::SetInt(coinsKey, value);
  ShowNumber(coinText, value);
  Prefs::Save();
}

int CurrencyManager::Diamonds() const { return Prefs::GetInt(diamondsKey, 20); }

void CurrencyManager::Diamonds(int value) {
  Prefs::SetInt(diamondsKey, value);
  ShowNumber(diamondText, value);
  Prefs::Save();
}

CurrencyManager* CurrencyManager::Registered() {
  // Lets a caller find the wallet before its Awake has run; Awake then meets itself as the
  // instance and carries on as the first.
  if (!instance) instance = FindObjectOfType<CurrencyManager>();
  return instance.get();
}

void CurrencyManager::Awake() {
  if (instance && instance.get() != this && !instance->isBeingDestroyed()) {
    // The scene brought its own copy: the first wallet takes over its labels.
    instance->Rebind(*this);
    Destroy(gameObject());
    // Leaves before SettleUnpaid: the owed rest may belong to a count-up still running on the
    // first wallet, and would be paid twice.
    return;
  }
  instance = this;
  DontDestroyOnLoad(gameObject());
  SettleUnpaid();
}

void CurrencyManager::Start() {
  if (instance.get() != this) return;
  // Writing each balance back to itself fills the label and puts the default into a store that had
  // no value yet.
  Coins(Coins());
  Diamonds(Diamonds());
}

void CurrencyManager::Rebind(const CurrencyManager& other) {
  coinText = other.coinText;
  diamondText = other.diamondText;
  coinImage = other.coinImage;
  diamondImage = other.diamondImage;
  // A copy without sprites leaves the present set in place.
  if (!other.coinSprites.empty()) coinSprites = other.coinSprites;
  if (!other.diamondSprites.empty()) diamondSprites = other.diamondSprites;
  ShowNumber(coinText, Prefs::GetInt(coinsKey, 200));
  ShowNumber(diamondText, Prefs::GetInt(diamondsKey, 20));
  // Resting icons; a flip in progress goes on from its next frame on the new ones.
  ShowFrame(coinImage, coinSprites, 0);
  ShowFrame(diamondImage, diamondSprites, 0);
}

void CurrencyManager::SettleUnpaid() {
  for (const Currency& side : {CoinSide(), DiamondSide()}) {
    const int unpaid = Prefs::GetInt(side.unpaidKey, 0);
    if (unpaid <= 0) continue;
    Debug::Log("The wallet pays " + std::to_string(unpaid) + " left unpaid by the last run (" +
               std::string(side.unpaidKey) + ")");
    // Cleared before the balance is raised, because the setter saves: with 37 owed and a balance
    // of 200, that save holds 0 and 237.
    Prefs::SetInt(side.unpaidKey, 0);
    (this->*side.set)(Sum((this->*side.get)(), unpaid));  // one save with the balance
  }
}

void CurrencyManager::AddCoins(int amount) {
  Debug::Log(" ADD Coins work");
  // The balance has not risen yet when this returns; the first step is paid at the end of a frame.
  StartCoroutine(UpdateCoinText(amount));
}

void CurrencyManager::AddDiamonds(int amount) { StartCoroutine(UpdateDiamondText(amount)); }

void CurrencyManager::DeductCoins(int amount, CurrencyType /*currencyType*/) {
  Debug::Log(" sub Coins work");
  // The lowest int has no positive counterpart, so the amount is held one above it before the sign
  // is turned.
  Coins(Sum(Coins(), -std::max(amount, std::numeric_limits<int>::min() + 1)));
}

void CurrencyManager::Pay(Currency side, int amount) {
  // The owed rest and the balance change in the same save: a kill never sees one
  // without the other.
  Prefs::SetInt(side.unpaidKey, std::max(0, Prefs::GetInt(side.unpaidKey, 0) - amount));
  (this->*side.set)(Sum((this->*side.get)(), amount));
}

// Splits an amount into equal steps plus a remainder for the last one. In steps of 50, 237 gives 4
// steps and a remainder of 37, so the payments are 50, 50, 50 and 87.
CurrencyManager::Steps CurrencyManager::StepsFor(int amount) {
  Steps steps;
  steps.count = amount;
  if (amount >= kFiveStepFrom) {
    steps.size = amount < kFiftyStepFrom ? 5 : 50;
    steps.count = amount / steps.size;
  }
  // Zero and negative amounts end here with no steps, so CountUp pays nothing for them.
  if (steps.count <= 0) return Steps{0, steps.size, 0};
  steps.remainder = amount - steps.count * steps.size;
  return steps;
}

Routine CurrencyManager::UpdateCoinText(int coins) { return CountUp(CoinSide(), coins); }

Routine CurrencyManager::UpdateDiamondText(int diamonds) {
  return CountUp(DiamondSide(), diamonds);
}

// The side is taken by value because the coroutine runs on long after the caller's temporary is
// gone; a reference would dangle.
Routine CurrencyManager::CountUp(Currency side, int amount) {
  // Owed from this moment on, before the first frame of the count-up.
  if (amount > 0) {
    // Added to what is already owed, since count-ups of one currency can overlap and each pays off
    // only its own share.
    Prefs::SetInt(side.unpaidKey, Sum(Prefs::GetInt(side.unpaidKey, 0), amount));
    Prefs::Save();
  }
  // The one flip of this currency starts afresh.
  StopCoroutine(side.flipName);
  ShowFrame(this->*side.image, this->*side.sprites, 0);
  StartCoroutine(side.flipName, (this->*side.flip)());

  const Steps steps = StepsFor(amount);
  for (int done = 0; done < steps.count; ++done) {
    co_await WaitForEndOfFrame{};
    Pay(side, steps.size + (done + 1 == steps.count ? steps.remainder : 0));
    // Looked up anew after every wait, as Rebind may have swapped the label in the meantime.
    const Ref<ui::Text>& label = this->*side.text;
    // Steps come frame by frame, so a label still in motion is not punched again; its number
    // changes all the same.
    if (label && !Tween::IsTweening(label->gameObject()))
      Tween::PunchScale(label->gameObject(), glm::vec3(kPunchAmount), kPunchSeconds)
          .setEase(Ease::Linear);
  }
  // The flip loops without end and has to be stopped from here.
  StopCoroutine(side.flipName);
  ShowFrame(this->*side.image, this->*side.sprites, 0);
}

Routine CurrencyManager::FlipCoin() {
  coinCounter = 0;
  for (;;) {
    ShowFrame(coinImage, coinSprites, coinCounter);
    // Moved on before the wait, so the counter holds the next frame. The size is read each time
    // because Rebind can replace the set.
    if (++coinCounter >= static_cast<int>(coinSprites.size())) coinCounter = 0;
    co_await WaitForEndOfFrame{};
  }
}

Routine CurrencyManager::FlipDiamond() {
  diamondCounter = 0;
  for (;;) {
    ShowFrame(diamondImage, diamondSprites, diamondCounter);
    if (++diamondCounter >= static_cast<int>(diamondSprites.size())) diamondCounter = 0;
    // Paced in seconds, whereas the coin moves on one sprite per rendered frame.
    co_await WaitForSeconds{kDiamondFrameSeconds};
  }
}

void CurrencyManager::Report(nlohmann::json& fields) const {
  // Straight from the store, so that looking does not add log lines.
  fields["Coins"] = Prefs::GetInt(coinsKey, 200);
  fields["Diamonds"] = Prefs::GetInt(diamondsKey, 20);
  fields["unpaidCoins"] = Prefs::GetInt(kUnpaidCoinsKey, 0);
  fields["unpaidDiamonds"] = Prefs::GetInt(kUnpaidDiamondsKey, 0);
  fields["coinsKey"] = coinsKey;
  fields["diamondsKey"] = diamondsKey;
  fields["coinText"] = PathOrNull(coinText.get());
  fields["diamondText"] = PathOrNull(diamondText.get());
  fields["coinImage"] = PathOrNull(coinImage.get());
  fields["diamondImage"] = PathOrNull(diamondImage.get());
  // The counters are not reset when a flip stops, so they can differ from the resting frame on
  // screen.
  fields["coinCounter"] = coinCounter;
  fields["diamondCounter"] = diamondCounter;
  fields["isInstance"] = instance.get() == this;
}

}  // namespace tov
