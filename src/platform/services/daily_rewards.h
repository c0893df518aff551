#pragma once
// The daily-rewards component: a seven-day calendar of gifts, one claim per calendar day,
// and its own panel. The game only listens: onClaimPrize reports the day just claimed
// (1-based) and GetReward(day) says what that day gives; paying is the listener's job.
//
// Rules:
//   - the day to claim is the one after the last claimed day, cycling through the calendar
//     (day 1 again after the last); a missed day is not lost, the calendar just waits;
//   - a claim is possible once per local calendar day: only on a date later than the date
//     of the last claim. A clock moved back to an earlier date therefore waits for the date
//     of the last claim to pass, and cannot be used to claim twice.
//   - the claim is saved (and the store saved) before onClaimPrize runs.
// Its own saved keys: "DailyRewardsClaimedDays" (int, the last day claimed, 1..7) and
// "DailyRewardsLastClaimDate" (local date "YYYY-MM-DD"). An unreadable date counts as no
// claim yet (logged).
//
// The component sits on the root of its panel, made by BuildPanel. The panel's buttons:
// "Claim" (Claim) and "ClosePanel" (ClosePanel). Each day's cell "Day N" shows its amount
// and unit and whether it was claimed, is today's, or is still to come.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"

namespace tov {
class GameObject;
class Transform;
}  // namespace tov

namespace tov::ui {
class Button;
class Image;
class Text;
}  // namespace tov::ui

namespace tov {

struct DailyReward {
  std::string unit;  // the reward's unit name, e.g. "Coins" or "Diamonds"
  int reward = 0;    // amount
};

class DailyRewards : public Behaviour {
 public:
  static constexpr const char* kClaimedDaysKey = "DailyRewardsClaimedDays";
  static constexpr const char* kLastClaimDateKey = "DailyRewardsLastClaimDate";

  // The live component (set when one wakes; the last one wins).
  inline static Ref<DailyRewards> instance;
  // Fired after a claim with the claimed day (1-based). Process-wide, so a listener can
  // subscribe before the panel's component has woken.
  inline static Event<int> onClaimPrize;

  // The calendar, day 1 first (scene data).
  std::vector<DailyReward> rewards = DefaultCalendar();
  // How the panel closes (the game's panel animation); empty deactivates the panel object.
  std::function<void(GameObject& panel)> closePanel;

  // Day 1..rewards.size(); any other day is logged and gives {"", 0}.
  DailyReward GetReward(int day) const;
  int DayToClaim() const;  // 1-based; 0 with an empty calendar
  bool CanClaim() const;
  // Claims today's gift: saves, refreshes the panel and fires onClaimPrize. False (nothing
  // saved or fired) when today's gift was already claimed or the calendar is empty.
  bool Claim();
  void ClosePanel();

  // Builds the panel under `parent` (a canvas or a panel holder) with the component on its
  // root object, which carries `name`.
  static DailyRewards* BuildPanel(Transform* parent, const std::string& name = "rewardPanel");

  static std::vector<DailyReward> DefaultCalendar();

  void Awake() override;
  void OnEnable() override;
  void Update() override;

  // Parts of the panel, filled by BuildPanel.
  struct DayCell {
    Ref<ui::Image> background;
    Ref<ui::Text> amount;
    Ref<ui::Text> state;
  };
  std::vector<DayCell> cells;
  Ref<ui::Button> claimButton;
  Ref<ui::Text> statusText;

 private:
  void Refresh();
  static int ClaimedDays();
};

}  // namespace tov
