#pragma once
// An image that flips through its frames for ever, one frame per rendered frame: a coin
// icon that spins by itself.
#include <vector>

#include "economy/currency_manager.h"

namespace tov {

class UICoinFlip : public Behaviour {
 public:
  std::vector<Sprite> sprites;
  Ref<ui::Image> image;
  int counter = 0;  // the next frame; never reset, so a restarted loop goes on from it

  void Start() override;

  const char* ReportName() const override { return "UICoinFlip"; }
  void Report(nlohmann::json& fields) const override;

 private:
  Routine FlipCoin();
};

}  // namespace tov
