#pragma once
// Which pairs of layers interact (trigger contacts, and whatever else the engine routes
// through it). Symmetric; every pair interacts until told otherwise.
#include <array>

#include "platform/physics/physics_types.h"

namespace tov {

class LayerMatrix {
 public:
  LayerMatrix();

  // Layers outside 0..31 are logged and ignored.
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool Interacts(int a, int b) const;
  // The layers that interact with `layer`.
  LayerBits MaskFor(int layer) const;
  void Reset();  // everything interacts again

 private:
  std::array<LayerBits, kLayerCount> rows_;
};

}  // namespace tov
