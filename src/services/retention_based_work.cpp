/*
 * Runs two invite buttons, each with its own cooldown, through one set of methods. Every frame
 * Update opens a locked button once its saved date is a day old, or writes the time left on its
 * label. An invite registers a reward in Sharing::AppShared and starts the share; when the share
 * completes, Reward pays the coins, saves the new date and locks the button. The two Invite
 * records tell the shared methods which button, label and saved keys to use.
 */
#include "services/retention_based_work.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "economy/currency_manager.h"
#include "economy/pref_keys.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "services/sharing.h"

namespace tov {

namespace {

void PayCoins(int amount) {
  CurrencyManager* wallet = CurrencyManager::Registered();
  if (!wallet) {
    Debug::Log("No wallet to pay the invite reward of " + std::to_string(amount) + " coins");
    return;
  }
  wallet->AddCoins(amount);
}

}  // namespace

// Pointers to members let these static records name a button and a label without belonging to any
// one instance.
const RetentionBasedWork::Invite RetentionBasedWork::kGeneral{
    &RetentionBasedWork::inviteFriendButton, &RetentionBasedWork::timer, PrefKeys::kLastInvitedTime,
    PrefKeys::kIsFirstTime};
const RetentionBasedWork::Invite RetentionBasedWork::kFacebook{
    &RetentionBasedWork::inviteFriendButtonFb, &RetentionBasedWork::timerFb,
    PrefKeys::kLastInvitedTimeFB, PrefKeys::kIsFirstTimeFB};

std::string RetentionBasedWork::FormatRemaining(std::chrono::system_clock::duration remaining) {
  const long long total = std::chrono::duration_cast<std::chrono::seconds>(remaining).count();
  char text[16];
  // The hours wrap at 24: 90061 seconds, or 25:01:01, gives "01:01:01", and a full day gives
  // "00:00:00".
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600 % 24, total / 60 % 60,
                total % 60);
  return text;
}

void RetentionBasedWork::Start() {
  for (const Invite* invite : {&kGeneral, &kFacebook}) {
    if (const Ref<ui::Button>& button = this->*(invite->button)) button->interactable = false;
  }
}

void RetentionBasedWork::Update() {
  UpdateInvite(kFacebook);
  UpdateInvite(kGeneral);
}

void RetentionBasedWork::UpdateInvite(const Invite& invite) {
  ui::Button* button = (this->*(invite.button)).get();
  ui::Text* label = (this->*(invite.label)).get();
  if (!button || !label) return;
  if (button->interactable) {
    label->text = std::string(kOpenText);
    return;
  }
  // This unlocks the button without waiting for the date. The label is still set from the date
  // below in this frame and shows kOpenText from the next one.
  if (PrefKeys::GetBool(invite.isFirstTimeKey, PrefKeys::kIsFirstTimeDefault)) {
    button->interactable = true;
  }
  // A share 1 hour ago leaves 23 hours, shown as "23:00:00".
  const auto deadline = PrefKeys::GetDate(invite.lastInvitedKey) + kCooldown;
  const auto remaining = deadline - Clock::Now();
  if (remaining <= std::chrono::system_clock::duration::zero()) {
    label->text = std::string(kReopenedText);
    button->interactable = true;
  } else {
    label->text = FormatRemaining(remaining);
  }
}

void RetentionBasedWork::Register(void (RetentionBasedWork::*reward)()) {
  Sharing::AppShared = nullptr;
  // There is one slot for both invites, so the latest press replaces a reward still waiting. The
  // Ref is tested when the share completes, because this component may be gone by then.
  Sharing::AppShared = [self = Ref<RetentionBasedWork>(this), reward] {
    if (self) (self.get()->*reward)();
  };
}

void RetentionBasedWork::Share(bool isFB) {
  if (!Sharing::sharing) {
    Debug::Log("No sharing component to share the invite");
    return;
  }
  Sharing::sharing->ShareScreenshotWithText(icon.get(), isFB);
}

void RetentionBasedWork::InviteFriends() {
  // The reward is registered before the share starts, so that it is in place when the result
  // arrives.
  Register(&RetentionBasedWork::RewardOnShare);
  Share(false);
}

void RetentionBasedWork::FacebookInvite() {
  Register(&RetentionBasedWork::RewardOnFacebookShare);
  Share(true);
}

void RetentionBasedWork::RewardOnShare() { Reward(kGeneral); }
void RetentionBasedWork::RewardOnFacebookShare() { Reward(kFacebook); }

void RetentionBasedWork::Reward(const Invite& invite) {
  PayCoins(kReward);
  PrefKeys::SetDate(invite.lastInvitedKey, Clock::Now());
  // While this flag is true UpdateInvite opens a locked button on its next run, whatever the date.
  PrefKeys::SetBool(invite.isFirstTimeKey, false);
  Prefs::Save();
  if (const Ref<ui::Button>& button = this->*(invite.button)) button->interactable = false;
}

void RetentionBasedWork::Report(nlohmann::json& fields) const {
  fields["IsFirstTime"] = PrefKeys::GetBool(PrefKeys::kIsFirstTime, PrefKeys::kIsFirstTimeDefault);
  fields["IsFirstTimeFB"] =
      PrefKeys::GetBool(PrefKeys::kIsFirstTimeFB, PrefKeys::kIsFirstTimeDefault);
  fields["LastInvitedTime"] = Prefs::GetString(PrefKeys::kLastInvitedTime);
  fields["LastInvitedTimeFB"] = Prefs::GetString(PrefKeys::kLastInvitedTimeFB);
  fields["timer"] = timer ? nlohmann::json(PathOf(timer->gameObject())) : nlohmann::json();
  fields["timerFb"] = timerFb ? nlohmann::json(PathOf(timerFb->gameObject())) : nlohmann::json();
}

}  // namespace tov
