#pragma once
// On a child of the player with a trigger volume: every physics step, a prop on
// `usedLayer` that touches the volume joins the parent's prop finder's list (once), so a
// prop right next to the player counts between two searches of the cone.
#include <cstdint>

#include "platform/core/engine.h"

namespace tov {

class FieldOfView;

class SphereDetection : public Behaviour {
 public:
  std::uint32_t usedLayer = 0;
  Ref<FieldOfView> fov;  // the parent's, taken at start

  void Start() override;
  void OnTriggerStay(Collider& other) override;
};

}  // namespace tov
