#pragma once
// HUD arrows at the edge of the screen, one toward each enemy that senses the player while
// that enemy is off-screen, so a player being watched from outside the view knows where
// from. Arrows come from a pool of hidden elements; each is placed `margin` reference
// pixels inside the screen's edge on the line from the screen's centre to the enemy, and
// turned to point at it.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/engine.h"

namespace tov {

class EnemyArrows : public Behaviour {
 public:
  std::vector<Ref<GameObject>> arrows;  // children of a full-screen element, pointing up
  float margin = 90.0f;                 // reference pixels

  void LateUpdate() override;

  const char* ReportName() const override { return "EnemyArrows"; }
  void Report(nlohmann::json& fields) const override;

 private:
  std::vector<std::string> shownFor_;  // the enemies the arrows point at, by path
};

}  // namespace tov
