#pragma once
// A coin pickup. When it starts it takes a free coin point and floats there at height 1.5,
// its model (child 0) spinning. Whatever collider enters its trigger collects it once: the
// wallet gets a coin, the match objective moves on, the cue plays and the model lifts,
// spins and shrinks to nothing. A spent coin stays in the scene, invisible and inert.
#include "platform/core/engine.h"

namespace tov {

class Coin : public Behaviour {
 public:
  Ref<Transform> coin;  // the model, child 0; set when the coin places itself

  static constexpr float kHeight = 1.5f;

  // The idle spin: a half turn about y every 5 seconds, for ever.
  void RotationAnimation();
  // Called when the collection lift ends: drop back and shrink to nothing.
  void MoveBack();

  void Start() override;
  void OnTriggerEnter(Collider& other) override;

  const char* ReportName() const override { return "Coin"; }
  void Report(nlohmann::json& fields) const override;

 private:
  void Init();
  void CollectionAnimation();
};

}  // namespace tov
