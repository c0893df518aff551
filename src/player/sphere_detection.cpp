/*
 * Adds objects that stay inside a trigger volume to the target list of the parent's FieldOfView.
 */
#include "player/sphere_detection.h"

#include <algorithm>

#include "platform/physics/collider.h"
#include "player/field_of_view.h"

namespace tov {

void SphereDetection::Start() {
  Transform* parent = transform()->parent();
  fov = parent ? parent->gameObject()->GetComponent<FieldOfView>() : nullptr;
}

void SphereDetection::OnTriggerStay(Collider& other) {
  // usedLayer is a bit mask: an object on layer 8 passes when the bit worth 256 is set.
  if (!fov || (usedLayer & (1u << other.gameObject()->layer)) == 0) return;
  Transform* t = other.transform();
  auto& targets = fov->visibleTargets;
  if (std::none_of(targets.begin(), targets.end(),
                   [t](const Ref<Transform>& held) { return held.get() == t; }))
    targets.emplace_back(t);
}

}  // namespace tov
