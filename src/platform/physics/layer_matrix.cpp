/*
 * Keeps one 32-bit row per layer and writes each change to both layers' rows, so one row lookup
 * answers for a pair in either order.
 */
#include "platform/physics/layer_matrix.h"

#include <string>

#include "platform/core/log.h"

namespace tov {

namespace {
bool InRange(int layer) { return layer >= 0 && layer < kLayerCount; }
}  // namespace

LayerMatrix::LayerMatrix() { Reset(); }

void LayerMatrix::Reset() { rows_.fill(kAllLayers); }

void LayerMatrix::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (!InRange(a) || !InRange(b)) {
    Debug::Log("LayerMatrix: layer out of range (" + std::to_string(a) + ", " + std::to_string(b) +
               ")");
    return;
  }
  if (ignore) {
    // For a = 3 and b = 5, row 3 loses bit 5 and row 5 loses bit 3; a layer paired with itself
    // clears the same bit twice.
    rows_[a] &= ~LayerBit(b);
    rows_[b] &= ~LayerBit(a);
  } else {
    rows_[a] |= LayerBit(b);
    rows_[b] |= LayerBit(a);
  }
}

bool LayerMatrix::Interacts(int a, int b) const {
  if (!InRange(a) || !InRange(b)) return false;
  return (rows_[a] & LayerBit(b)) != 0;
}

LayerBits LayerMatrix::MaskFor(int layer) const { return InRange(layer) ? rows_[layer] : 0; }

}  // namespace tov
