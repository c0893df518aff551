#pragma once
// Marks an object (and its children's colliders) as a moving body. There are no
// dynamics: the body moves only when its transform is moved. Trigger contacts are only
// reported for pairs where at least one side belongs to a moving body.
#include "platform/core/component.h"

namespace tov {

class Rigidbody : public Component {
 public:
  bool isKinematic = true;
  bool useGravity = false;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace tov
