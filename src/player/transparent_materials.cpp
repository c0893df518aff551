/*
 * Moves each listed material to the wall render queue at start, skipping null entries.
 */
#include "player/transparent_materials.h"

#include "platform/render/material.h"

namespace tov {

void TransparentMaterials::Start() {
  for (const std::shared_ptr<Material>& material : materials)
    if (material) material->renderQueue = kWallQueue;
}

}  // namespace tov
