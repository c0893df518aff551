#pragma once
// A diamond pickup. When it starts it takes a free diamond point and floats there at
// height 1.5, spinning about its own z axis (which points up). Whatever collider enters its
// trigger collects it once: the gem lifts and shrinks with its effect (child 0), then the
// cue plays, the wallet gets a diamond and the objective moves on. A spent diamond stays in
// the scene, invisible and inert.
#include "platform/core/engine.h"

namespace tov {

class Diamond : public Behaviour {
 public:
  static constexpr float kHeight = 1.5f;

  // Called when the collection lift ends: drop back and shrink with the effect.
  void MoveBack();
  // Hides the effect.
  void OffParticles();

  void Start() override;
  void OnTriggerEnter(Collider& other) override;

  const char* ReportName() const override { return "Diamond"; }
  void Report(nlohmann::json& fields) const override;

 private:
  void IntializeThings();
  void CollectionAnimation();
};

}  // namespace tov
