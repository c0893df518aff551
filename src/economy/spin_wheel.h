#pragma once
// The prize wheel: one spin a day. A spin picks a segment at random, turns the wheel for
// ten seconds until that segment rests under the pointer, pays its coins and closes the
// panel a second later. Until the next spin is due the wheel's button shows the time left.
#include <cstdint>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/engine.h"

namespace tov::ui {
class Button;
class Text;
}  // namespace tov::ui

namespace tov {

// One segment of the wheel.
struct WheelInfo {
  float angle = 0.0f;  // degrees about z at which the segment rests under the pointer
  int value = 0;       // coins
};

class SpinWheel : public Behaviour {
 public:
  std::vector<WheelInfo> wheelInfo;  // each equally likely; at least one
  Ref<GameObject> wheel;
  // Opens the panel; its interactable flag and caption say whether a spin is due. Must
  // start non-interactable: the wheel only ever enables it.
  Ref<ui::Button> button;
  Ref<GameObject> panel;
  bool spining = false;
  Ref<ui::Text> text;               // the caption of `button`
  float timeToWait = 86400.0f;      // the cooldown itself is a fixed day and does not read it
  std::uint64_t lastChestOpen = 0;  // ticks of the last completed spin
  Ref<ui::Button> temp;             // the control that started the current spin

  static constexpr float kSpinSeconds = 10.0f;
  static constexpr float kExtraDegrees = 2160.0f;  // six full turns on the way
  static constexpr float kCloseDelaySeconds = 1.0f;

  // "LastSpined": the date of the last completed spin, now when absent. Writing saves.
  Clock::TimePoint LastSpined() const;
  void LastSpined(Clock::TimePoint value);
  // "IsFirstSpin": no spin has ever completed. Writing saves.
  bool IsFirstTime() const;
  void IsFirstTime(bool value);

  void OpenPanel();
  void CloseWheelPanel();  // at once, also during a spin
  void ClosePanel();       // unless the wheel is turning
  void Spin();
  void OnSpinComplete(int coins);

  void Awake() override;
  void Start() override;
  void Update() override;

  const char* ReportName() const override { return "SpinWheel"; }
  void Report(nlohmann::json& fields) const override;

 private:
  void CheckSpinIsReady();
};

}  // namespace tov
