#pragma once
// The two invite buttons: a general invite through the share sheet and one aimed at the
// Facebook app. Each pays 20 coins for a completed share, then locks for a day on its own
// saved keys, its label counting down meanwhile.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/render/image.h"

namespace tov::ui {
class Button;
class Text;
}  // namespace tov::ui

namespace tov {

class RetentionBasedWork : public Behaviour {
 public:
  std::shared_ptr<const Image> icon;  // attached to both invites
  Ref<ui::Text> timer;
  Ref<ui::Text> timerFb;
  Ref<ui::Button> inviteFriendButton;
  Ref<ui::Button> inviteFriendButtonFb;

  static constexpr int kReward = 20;                              // coins
  static constexpr std::chrono::seconds kCooldown{24 * 60 * 60};  // one day
  static constexpr std::string_view kOpenText = "Claim !";
  static constexpr std::string_view kReopenedText = "Claim";

  void InviteFriends();
  void FacebookInvite();
  void RewardOnShare();
  void RewardOnFacebookShare();

  // "hh:mm:ss" of a time left; whole days are not shown.
  static std::string FormatRemaining(std::chrono::system_clock::duration remaining);

  void Start() override;
  void Update() override;

  const char* ReportName() const override { return "RetentionBasedWork"; }
  void Report(nlohmann::json& fields) const override;

 private:
  struct Invite {
    Ref<ui::Button> RetentionBasedWork::*button;
    Ref<ui::Text> RetentionBasedWork::*label;
    std::string_view lastInvitedKey;
    std::string_view isFirstTimeKey;
  };
  static const Invite kGeneral;
  static const Invite kFacebook;

  void UpdateInvite(const Invite& invite);
  void Register(void (RetentionBasedWork::*reward)());
  void Share(bool isFB);
  void Reward(const Invite& invite);
};

}  // namespace tov
