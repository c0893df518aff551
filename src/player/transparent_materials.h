#pragma once
// Prepares the wall materials for the see-through walls: at start each goes to render
// queue 2900, after the opaque geometry, so its alpha blends with what lies behind.
#include <memory>
#include <vector>

#include "platform/core/engine.h"

namespace tov {

struct Material;

class TransparentMaterials : public Behaviour {
 public:
  static constexpr int kWallQueue = 2900;

  std::vector<std::shared_ptr<Material>> materials;

  void Start() override;
};

}  // namespace tov
