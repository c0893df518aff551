#pragma once
// The frames of the wallet's coin and diamond icons, drawn in code like the rest of the
// look. Frame 0 is the resting frame: the coin face on, the gem with a facet to the front.
// Each set loops without a seam.
#include <vector>

#include "economy/currency_manager.h"

namespace tov::templates {

// A coin turning about its vertical axis: a half turn over the frames (both faces alike).
const std::vector<Sprite>& CoinFlipFrames();
// A cut gem turning about its vertical axis by one facet over the frames.
const std::vector<Sprite>& DiamondFlipFrames();

}  // namespace tov::templates
