/*
 * Runs the daily prize wheel from the button's countdown to the payout. Update polls the saved
 * date and enables the button when a spin is due. Spin picks the prize and starts the turn, whose
 * end calls OnSpinComplete; that records the date, disables the button, pays the wallet and
 * schedules the closing of the panel. The spining flag keeps ClosePanel from acting during a turn.
 */
#include "economy/spin_wheel.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <string>

#include "economy/currency_manager.h"
#include "economy/pref_keys.h"
#include "frontend/menu_calls.h"
#include "platform/core/random.h"
#include "platform/prefs/prefs.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text.h"

namespace tov {

namespace {

constexpr auto kCooldown = std::chrono::hours(24);

// "hh:mm:ss" of the time left; whole days are not shown.
std::string Countdown(std::chrono::system_clock::duration left) {
  // 3725 seconds give "01:02:05". Exactly 24 hours would show as "00:00:00", because the hours
  // wrap at 24.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left).count();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(seconds / 3600 % 24),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return buf;
}

}  // namespace

Clock::TimePoint SpinWheel::LastSpined() const { return PrefKeys::GetDate(PrefKeys::kLastSpined); }

void SpinWheel::LastSpined(Clock::TimePoint value) {
  PrefKeys::SetDate(PrefKeys::kLastSpined, value);
  Prefs::Save();
}

bool SpinWheel::IsFirstTime() const {
  return PrefKeys::GetBool(PrefKeys::kIsFirstSpin, PrefKeys::kIsFirstSpinDefault);
}

void SpinWheel::IsFirstTime(bool value) {
  PrefKeys::SetBool(PrefKeys::kIsFirstSpin, value);
  Prefs::Save();
}

void SpinWheel::Awake() {
  if (button) button->onClick.RemoveAllListeners();
}

void SpinWheel::Start() { spining = false; }

void SpinWheel::Update() { CheckSpinIsReady(); }

void SpinWheel::CheckSpinIsReady() {
  if (!button || !text) return;
  // The interactable flag doubles as the saved answer: once it is on, the clock is not asked again
  // until OnSpinComplete turns it off.
  if (button->interactable) {
    text->text = "Claim !";
    // The spin control the last spin disabled is usable again once the next spin is due.
    if (!spining && temp) temp->interactable = true;
    return;
  }
  // Needed for the first spin: without a saved date LastSpined reads as now, so the countdown
  // would start again at every call and never run out.
  if (IsFirstTime()) button->interactable = true;
  const auto left = LastSpined() + kCooldown - Clock::Now();
  if (left.count() <= 0) {
    text->text = "Claim";
    button->interactable = true;
  } else {
    text->text = Countdown(left);
  }
}

void SpinWheel::OpenPanel() { menu::Open(panel.get()); }

void SpinWheel::CloseWheelPanel() { menu::Close(panel.get()); }

void SpinWheel::ClosePanel() {
  if (spining) return;
  CloseWheelPanel();
}

void SpinWheel::Spin() {
  if (wheelInfo.empty() || !wheel) {
    Debug::Log("The wheel has no segments to spin");
    return;
  }
  // The prize is settled here, before the wheel moves; the turn just shows it. The segment is
  // copied, so later changes to wheelInfo do not alter the payout.
  const WheelInfo chosen = wheelInfo[Random::Range(0, static_cast<int>(wheelInfo.size()))];
  if (ui::EventSystem* events = ui::EventSystem::current()) {
    if (GameObject* pressed = events->currentSelectedGameObject())
      temp = pressed->GetComponent<ui::Button>();
  }
  // Disabled so that the same control cannot start a second spin during this one. CheckSpinIsReady
  // enables it again.
  if (temp) temp->interactable = false;
  // A segment at 45 degrees gives a target of 2205, which is six turns of 360 plus 45. The
  // callback pays nothing if self is empty by then.
  Tween::RotateAxisTo(wheel.get(), EulerAxis::Z, chosen.angle + kExtraDegrees, kSpinSeconds)
      .setEase(Ease::OutCubic)
      .setOnComplete([self = Ref<SpinWheel>(this), coins = chosen.value] {
        if (self) self->OnSpinComplete(coins);
      });
  spining = true;
}

void SpinWheel::OnSpinComplete(int coins) {
  Prefs::SetInt(PrefKeys::kIsFirst, 1);
  const Clock::TimePoint now = Clock::Now();
  // Kept as a string, since a present-day tick count has 18 digits and does not fit a 32-bit
  // integer.
  lastChestOpen = PrefKeys::LocalTicks(now);
  Prefs::DeleteKey(PrefKeys::kLastChestOpen);
  Prefs::SetString(PrefKeys::kLastChestOpen, std::to_string(lastChestOpen));
  // Both flags must change before the next Update; with spining off and the button still on, it
  // would enable the spin control at once.
  spining = false;
  if (button) button->interactable = false;
  CurrencyManager* wallet = CurrencyManager::Registered();
  // The spin is saved as used before the coins are paid, so a run that ends in between does not
  // offer it again. This save also covers the keys set above.
  LastSpined(now);
  IsFirstTime(false);
  if (wallet)
    wallet->AddCoins(coins);
  else
    Debug::Log("No wallet to pay the wheel's " + std::to_string(coins) + " coins");
  // Goes through ClosePanel, not CloseWheelPanel, so the panel stays open if the wheel is turning
  // again by then.
  Invoke(
      "ClosePanel",
      [self = Ref<SpinWheel>(this)] {
        if (self) self->ClosePanel();
      },
      kCloseDelaySeconds);
}

void SpinWheel::Report(nlohmann::json& fields) const {
  fields["spining"] = spining;
  fields["segments"] = wheelInfo.size();
  fields["lastChestOpen"] = lastChestOpen;
  fields["wheel"] = wheel ? nlohmann::json(PathOf(wheel.get())) : nlohmann::json();
  fields["button"] = button ? nlohmann::json(PathOf(button->gameObject())) : nlohmann::json();
  fields["panel"] = panel ? nlohmann::json(PathOf(panel.get())) : nlohmann::json();
  fields["temp"] = temp ? nlohmann::json(PathOf(temp->gameObject())) : nlohmann::json();
}

}  // namespace tov
