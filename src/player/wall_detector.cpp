/*
 * Casts a ray whenever the transform has changed and keeps at most one wall see-through.
 * lastDetectedMat and lastWall_ are set together, because the raw material pointer may be used
 * only while its owner exists.
 */
#include "player/wall_detector.h"

#include <nlohmann/json.hpp>

#include "platform/physics/collider.h"
#include "platform/render/components.h"

namespace tov {

void WallDetector::Start() { layerMask = LayerMask::GetMask({"Walls"}); }

void WallDetector::Update() {
  if (!transform()->hasChanged) return;
  // A wall destroyed with its material leaves nothing to restore.
  if (lastDetectedMat && !lastWall_) lastDetectedMat = nullptr;
  if (Physics::Raycast(transform()->position(), transform()->forward(), &hit, Physics::kInfinity,
                       layerMask)) {
    auto* renderer = hit.collider->gameObject()->GetComponent<MeshRenderer>();
    if (!renderer) return;  // every wall is drawn; a bare collider changes nothing
    Material* m = renderer->material();
    // The same wall hit again needs no change, so colours are written only when the wall differs.
    if (m == lastDetectedMat) return;
    if (lastDetectedMat) lastDetectedMat->color = kOpaque;
    lastDetectedMat = m;
    lastWall_ = renderer->gameObject();
    m->color = kSeeThrough;
  } else if (lastDetectedMat) {
    lastDetectedMat->color = kOpaque;
    lastDetectedMat = nullptr;
    lastWall_ = nullptr;
  }
}

void WallDetector::Report(nlohmann::json& fields) const {
  // The wall may be gone before Update drops the pointer; the report is then null.
  fields["lastDetectedMat"] =
      lastDetectedMat && lastWall_ ? nlohmann::json(PathOf(lastWall_.get())) : nlohmann::json();
}

}  // namespace tov
