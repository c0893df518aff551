/*
 * Keeps the calendar's progress in two saved values, the last claimed day and its date, and works
 * the rest out from them. A click on the claim button reaches Claim, which checks the date, saves,
 * redraws and then tells the listeners. Refresh reads the saved values again on enabling, on each
 * update and after a claim, so the panel holds no copy that could drift. BuildPanel creates the
 * widgets and hands them to the component; Refresh skips those it lacks.
 */
#include "platform/services/daily_rewards.h"

#include <cstdio>

#include "platform/core/clock.h"
#include "platform/core/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"

namespace tov {
namespace {

namespace theme = ui::theme;
using theme::Place;

constexpr float kCellWidth = 190.0f;
constexpr float kCellGap = 20.0f;
constexpr float kCellHeight = 300.0f;
constexpr float kPanelWidth = 1600.0f;

std::string TodayText() {
  const LocalDateTime now = Clock::LocalNow();
  char text[16];
  // Zero padding makes text order match date order: month 9 is written 09 and so sorts before 10.
  // Ten characters and the terminator fit in the 16 bytes.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year, now.month, now.day);
  return text;
}

// "YYYY-MM-DD" with digits where digits belong; such texts order as their dates do.
bool IsDateText(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) return false;
  return true;
}

// The date of the last claim, "" when none (or unreadable).
std::string LastClaimDate() {
  const std::string stored = Prefs::GetString(DailyRewards::kLastClaimDateKey, "");
  if (stored.empty() || IsDateText(stored)) return stored;
  Debug::Log("daily rewards: the saved claim date \"" + stored +
             "\" is unreadable; today can be claimed");
  return "";
}

}  // namespace

std::vector<DailyReward> DailyRewards::DefaultCalendar() {
  return {{"Coins", 50},  {"Coins", 75},   {"Diamonds", 2}, {"Coins", 100},
          {"Coins", 150}, {"Diamonds", 5}, {"Coins", 300}};
}

int DailyRewards::ClaimedDays() {
  const int claimed = Prefs::GetInt(kClaimedDaysKey, 0);
  // A negative saved count would break the modulo in DayToClaim: -3 % 7 + 1 is -2, which is no day
  // at all.
  return claimed < 0 ? 0 : claimed;
}

DailyReward DailyRewards::GetReward(int day) const {
  if (day < 1 || day > static_cast<int>(rewards.size())) {
    Debug::Log("daily rewards: there is no day " + std::to_string(day) + " in a calendar of " +
               std::to_string(rewards.size()));
    return {};
  }
  return rewards[static_cast<std::size_t>(day - 1)];
}

int DailyRewards::DayToClaim() const {
  // An empty calendar must leave here, as the modulo below would divide by zero.
  if (rewards.empty()) return 0;
  // With seven days, 3 saved gives day 4, and 7 saved gives 7 % 7 + 1 = 1, the start of the next
  // round. A calendar shorter than the saved count still gives a valid day: 7 saved with five
  // rewards gives day 3.
  return ClaimedDays() % static_cast<int>(rewards.size()) + 1;
}

bool DailyRewards::CanClaim() const {
  if (rewards.empty()) return false;
  const std::string last = LastClaimDate();
  // Strictly later, so the date of the last claim does not pass, nor does an earlier one.
  return last.empty() || TodayText() > last;
}

bool DailyRewards::Claim() {
  if (!CanClaim()) {
    Debug::Log(rewards.empty() ? "daily rewards: the calendar is empty"
                               : "daily rewards: today's reward was already claimed");
    return false;
  }
  // Taken before saving, because DayToClaim reads the count that is about to be overwritten and
  // would then name the following day.
  const int day = DayToClaim();
  // Saved first: a claim is never paid twice, even if a listener fails. Kept within one
  // round of the calendar, so the count never grows without bound.
  Prefs::SetInt(kClaimedDaysKey, day);
  Prefs::SetString(kLastClaimDateKey, TodayText());
  Prefs::Save();
  // Redraws before the listeners run, so they find the panel already showing the claim.
  Refresh();
  onClaimPrize.Invoke(day);
  return true;
}

void DailyRewards::ClosePanel() {
  if (closePanel)
    closePanel(*gameObject());
  else
    gameObject()->SetActive(false);
}

void DailyRewards::Awake() { instance = this; }

void DailyRewards::OnEnable() { Refresh(); }

// The date can change while the panel is open.
void DailyRewards::Update() { Refresh(); }

void DailyRewards::Refresh() {
  const int today = DayToClaim();
  const bool open = CanClaim();
  // Days before the one to claim count as claimed in this round. After claiming day 3, today is 4,
  // so cells 1 to 3 read "Claimed" and cell 4 "Tomorrow"; after day 7, today is 1 and the whole
  // row starts afresh.
  const int claimedInCycle = rewards.empty() ? 0 : today - 1;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const DayCell& cell = cells[i];
    const int day = static_cast<int>(i) + 1;
    if (!cell.background || !cell.amount || !cell.state) continue;
    if (i < rewards.size())
      cell.amount->text = std::to_string(rewards[i].reward) + "\n" + rewards[i].unit;
    const bool claimed = day <= claimedInCycle;
    const bool current = day == today;
    cell.background->color = claimed   ? theme::kSuccess
                             : current ? theme::kReward
                                       : theme::kPanelSoft;
    cell.state->text = claimed ? "Claimed" : current ? (open ? "Today" : "Tomorrow") : "";
  }
  if (claimButton) claimButton->interactable = open;
  if (statusText) {
    if (rewards.empty())
      statusText->text = "No rewards today";
    else if (open)
      statusText->text = "Your day " + std::to_string(today) + " reward is ready!";
    else
      statusText->text = "Come back tomorrow for day " + std::to_string(today);
  }
}

DailyRewards* DailyRewards::BuildPanel(Transform* parent, const std::string& name) {
  ConstructionScope scope;
  GameObject* panel = theme::MakePanel(parent, name, {kPanelWidth, 800.0f});
  auto* rewards = panel->AddComponent<DailyRewards>();
  Transform* content = theme::ContentOf(panel);
  theme::MakeLabel(content, "Title", "Daily Reward",
                   Place::At({0.5f, 0.0f}, {0.0f, 40.0f}, {1000.0f, 90.0f}), theme::kFontHeading)
      ->bold = true;

  const std::size_t days = rewards->rewards.size();
  // Seven cells take 7 * 190 + 6 * 20 = 1450 units, so the row starts at (1600 - 1450) / 2 = 75
  // and the second cell at 75 + 210 = 285. The conditional keeps days - 1 from wrapping round when
  // the calendar is empty.
  const float rowWidth =
      static_cast<float>(days) * kCellWidth + static_cast<float>(days ? days - 1 : 0) * kCellGap;
  const float left = (kPanelWidth - rowWidth) * 0.5f;
  for (std::size_t i = 0; i < days; ++i) {
    const std::string dayName = "Day " + std::to_string(i + 1);
    const float x = left + static_cast<float>(i) * (kCellWidth + kCellGap);
    ui::Image* cell = theme::MakeImage(
        content, dayName, Place::At({0.0f, 0.0f}, {x, 160.0f}, {kCellWidth, kCellHeight}),
        theme::kPanelSoft, theme::kRadiusMedium);
    cell->raycastTarget = false;
    Transform* c = cell->transform();
    theme::MakeLabel(c, "DayName", dayName,
                     Place::At({0.5f, 0.0f}, {0.0f, 16.0f}, {kCellWidth, 50.0f}))
        ->bold = true;
    ui::Text* amount = theme::MakeLabel(c, "Amount", "",
                                        Place::At({0.5f, 0.5f}, {0.0f, 0.0f}, {kCellWidth, 120.0f}),
                                        theme::kFontBody);
    ui::Text* state = theme::MakeLabel(c, "State", "",
                                       Place::At({0.5f, 1.0f}, {0.0f, -16.0f}, {kCellWidth, 44.0f}),
                                       theme::kFontSmall);
    rewards->cells.push_back({cell, amount, state});
  }

  rewards->statusText = theme::MakeLabel(content, "Status", "",
                                         Place::At({0.5f, 0.0f}, {0.0f, 500.0f}, {1300.0f, 70.0f}));
  ui::Button* claim = theme::MakeButton(content, "Claim", "Claim",
                                        Place::At({0.5f, 1.0f}, {0.0f, -50.0f}, {440.0f, 120.0f}));
  // The handler holds a Ref rather than a plain pointer and tests it on each click, so a click
  // after the component is gone does nothing.
  claim->onClick.AddSceneListener([rewards = Ref<DailyRewards>(rewards)] {
    if (rewards) rewards->Claim();
  });
  rewards->claimButton = claim;
  ui::Button* close =
      theme::MakeButton(content, "ClosePanel", "X",
                        Place::At({1.0f, 0.0f}, {-30.0f, 30.0f}, {96.0f, 96.0f}), theme::kDanger);
  close->onClick.AddSceneListener([rewards = Ref<DailyRewards>(rewards)] {
    if (rewards) rewards->ClosePanel();
  });
  return rewards;
}

}  // namespace tov
